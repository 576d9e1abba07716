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
