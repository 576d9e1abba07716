// Program entry of demo_windowed and demo_fullscreen; the build picks which
// through DEMO_FULLSCREEN: a window or full screen, unless the set-up screen
// chooses otherwise.
#include <cstdio>
#include <string>

#include "base/ShowDirectory.h"
#include "shell/DisplayModes.h"
#include "shell/Player.h"
#include "shell/PlayerOptions.h"
#include "shell/SeekingPlayer.h"
#include "shell/SetupScreen.h"

#if DEMO_FULLSCREEN
constexpr const char* programName = "demo_fullscreen";
constexpr PlayerKind playerKind = PlayerKind::fullscreen;
#else
constexpr const char* programName = "demo_windowed";
constexpr PlayerKind playerKind = PlayerKind::windowed;
#endif

int main(int argc, char* argv[])
{
    PlayerOptions options;
    options.fullScreen = playerKind == PlayerKind::fullscreen;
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
    // Before the set-up screen, so that a show folder that cannot be opened
    // is said before any window opens, and the show that follows the screen
    // is read from it.
    if (!enterShowFolder(options.showFolder, error)) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return 1;
    }
    const SetupOutcome setup = offerSetupScreen(options, options.optionsGiven);
    if (setup != SetupOutcome::play)
        return setup == SetupOutcome::quit ? 0 : 1;
    // A mode the display does not offer is refused before anything is drawn.
    if (!settleDisplaySize(options, options.fullScreen, error)) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return 2;
    }
    const Uint32 videoFlags = options.fullScreen ? fullscreenVideoFlags : windowedVideoFlags;
    // After the set-up screen, which may have changed the sound and its delay.
    useSoundOptions(options);
    if (options.seeking())
        return SeekingPlayer(options).run(videoFlags);
    return runPlayer(videoFlags, options);
}
