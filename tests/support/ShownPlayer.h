#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A built player (`program`, a path) running with `options` in a show
// folder on an X display, pointed at SDL's X11 video driver (instead of a
// text-mode fallback) and its dummy sound driver; its standard output and
// error go to stdout.txt and stderr.txt in that folder (what an earlier
// player wrote there is removed first). Killed when the object goes, unless
// it has ended.
class ShownPlayer {
public:
    ShownPlayer(const char* program, const std::string& showFolder, const std::string& display,
                const std::vector<std::string>& options = {});
    ~ShownPlayer();
    ShownPlayer(const ShownPlayer&) = delete;
    ShownPlayer& operator=(const ShownPlayer&) = delete;

    // Waits for the player to end; its exit status, or -1 when it did not end
    // in time or a signal ended it.
    int waitForExit(double seconds = 60.0);
    std::string standardOutput() const;
    std::string standardError() const;

    pid_t pid = -1;

private:
    std::string folder;
    bool exited = false;
};
