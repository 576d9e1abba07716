// Program entry of demo_windowed and demo_fullscreen; the build picks the
// video mode through DEMO_FULLSCREEN.
#include <cstdio>
#include <string>

#include "shell/Player.h"
#include "shell/PlayerOptions.h"
#include "shell/SeekingPlayer.h"

#if DEMO_FULLSCREEN
constexpr Uint32 videoFlags = fullscreenVideoFlags;
constexpr const char* programName = "demo_fullscreen";
constexpr PlayerKind playerKind = PlayerKind::fullscreen;
#else
constexpr Uint32 videoFlags = windowedVideoFlags;
constexpr const char* programName = "demo_windowed";
constexpr PlayerKind playerKind = PlayerKind::windowed;
#endif

int main(int argc, char* argv[])
{
    PlayerOptions options;
    std::string error;
    if (!parsePlayerArguments(argc, argv, options, error, playerKind)) {
        std::fprintf(stderr, "%s: %s\n(%s --help tells more)\n", programName, error.c_str(),
                     programName);
        return 2;
    }
    if (options.help) {
        std::fputs(playerUsage(programName, playerKind).c_str(), stdout);
        return 0;
    }
    useSoundOptions(options);
    if (options.seeking())
        return SeekingPlayer(options).run(videoFlags);
    return runPlayer(videoFlags);
}
