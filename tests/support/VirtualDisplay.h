#pragma once

#include <memory>
#include <string>

#include "support/ChildProcess.h"

// An X server (Xvfb) of the test's own with one screen of the given size and
// a black root window, so that nothing but the player's windows is ever seen
// on it and tests running side by side never see each other's windows.
// Stopped with the object, or by the kernel when the test program dies.
class VirtualDisplay {
public:
    // With `resetsWhenLastClientLeaves` it behaves as a server started for
    // one program does (xinit): it starts afresh each time its last client
    // disconnects.
    explicit VirtualDisplay(int width = 1024, int height = 768,
                            bool resetsWhenLastClientLeaves = false);

    // `line`, a shell command line of X clients, as it runs on this display.
    std::string command(const std::string& line) const { return "DISPLAY=" + name + " " + line; }
    // Runs `line` on this display; its standard output without the last line
    // feed (its errors are dropped).
    std::string run(const std::string& line) const;

    std::string name;  // ":N"; empty when the server could not start

private:
    std::unique_ptr<ChildProcess> server;
};
