#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels read back from an X window, RGB, the top row first.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Where a window lies on its screen and how large it is.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The whole screen of `displayName` as it shows now, every window on it
// included; empty when the display cannot be reached.
Screenshot grabScreen(const std::string& displayName);
// Where window `window` (its id as xdotool prints it) lies on the screen;
// all zero when it cannot be found.
WindowPlace placeOfWindow(const std::string& displayName, const std::string& window);
