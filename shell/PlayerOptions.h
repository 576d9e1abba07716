#pragma once

#include <string>

// The players' options, one table for demo_windowed and demo_fullscreen.
// Without any they play the show exactly as they always have: 800 x 600,
// frames as fast as they come, sound on. --start and --author make a seeking
// player, whose time is counted by the show's own clock and whose sync values
// come from the show's timeline, so that it can start anywhere and jump about.
struct PlayerOptions {
    // Frame rate of the cap `--party` sets when the display's refresh rate
    // cannot be found out.
    static constexpr int fallbackRefreshRate = 60;

    std::string showFolder;  // --show: the folder the show is read from; empty for the working one
    // How many options the command line gave, not counting --show, which
    // says where the show is rather than how it plays: --party given alone
    // still brings the set-up screen.
    int optionsGiven = 0;

    bool author = false;  // authoring mode: keys to pause and seek, display, live reload
    std::string start;    // where to start: a time or a scene name; empty for the start
    bool help = false;

    // The display: demo_windowed's window size, or demo_fullscreen's mode.
    int width = 800;
    int height = 600;
    bool desktopMode = false;  // --mode desktop: the display's own mode, whatever it is
    bool sizeChosen = false;   // --size or --mode was given

    bool vsync = false;          // ask the driver to wait for the display's refresh
    int maxFps = 0;              // frames a second at most; 0 for no cap
    bool capAtRefresh = false;   // cap at the display's refresh rate (found at start-up)
    double audioDelayMs = 0.0;   // added to the automatic delay of the sync values
    bool sound = true;           // false: the music is not heard, its syncs still drive the show
    bool setup = false;          // the set-up screen before the show
    // Full screen rather than a window: demo_fullscreen's own way, or what
    // the set-up screen chose; the players pick their video flags by it.
    bool fullScreen = false;
    bool party = false;          // the party defaults: desktop mode, vsync, cap at the refresh

    bool seeking() const { return author || !start.empty(); }
};

// Which player reads the options: a few belong to one of them only.
enum class PlayerKind { windowed, fullscreen };

// Reads the command line; false, with what is wrong in `error`, for an
// unknown option, a missing value or a value out of range.
bool parsePlayerArguments(int argc, const char* const argv[], PlayerOptions& options,
                          std::string& error, PlayerKind kind = PlayerKind::windowed);
// The --help text of `program`.
std::string playerUsage(const std::string& program, PlayerKind kind = PlayerKind::windowed);
