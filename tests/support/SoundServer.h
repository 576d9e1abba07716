#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

// A PulseAudio server of the test's own, with one sink that plays into
// nothing on its own clock (a null sink), as root or as any user: its
// socket, cookie, state and log live in a temporary folder, and it reads no
// configuration but its command line. Its sink keeps time as a sound card
// would: a sample counts as played when the sink's clock passes it.
// Stopped with the object.
class SoundServer {
public:
    static constexpr const char* sinkName = "kestova_sync";

    SoundServer();

    // Waits until the server takes connections; false when it ended or the
    // time ran out (its log says why).
    bool waitUntilReady(double seconds);
    std::string address() const { return "unix:" + folder.path() + "/run/native"; }
    std::string cookie() const { return folder.path() + "/cookie"; }
    std::string monitor() const { return std::string(sinkName) + ".monitor"; }
    // What a client program needs to play through this server, and only it.
    std::vector<std::string> clientEnvironment() const;
    std::string log() const;

private:
    TempDir folder;
    std::unique_ptr<ChildProcess> server;
};
