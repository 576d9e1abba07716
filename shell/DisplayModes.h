#pragma once

#include <string>
#include <vector>

// The full-screen modes the display offers, as SDL lists them for a GL
// surface. Needs SDL's video subsystem up, before any mode is set.
struct DisplayMode {
    int width = 0;
    int height = 0;

    bool operator==(const DisplayMode& other) const
    {
        return width == other.width && height == other.height;
    }
};

// Largest first; empty when the display names no modes of its own (it takes
// any size, or none), in which case only the desktop's size is known.
std::vector<DisplayMode> offeredModes();
// The display's own mode as it is before the player sets one.
DisplayMode desktopMode();
// "1920x1080, 1280x720, 640x480"
std::string modeList(const std::vector<DisplayMode>& modes);

struct PlayerOptions;

// Puts the size the player opens into `options`: its --size or --mode as
// given, or the display's own mode for --mode desktop. False, with the
// message in `refusal`, for a full-screen mode the display does not offer
// (a display that takes any size takes it). Without a chosen size or mode it
// asks the display nothing: the show's own 800 x 600, as always. Starts SDL's
// video subsystem for the questions; where that fails, the player's opening
// of its display says why.
bool settleDisplaySize(PlayerOptions& options, bool fullScreen, std::string& refusal);
