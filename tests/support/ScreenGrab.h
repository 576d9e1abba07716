#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An X server (Xvfb) of the test's own with one screen of a given size, so
// that what a player shows on it can be read back whole and tests running
// side by side never see each other's windows. Stopped with the object.
class SizedDisplay {
public:
    SizedDisplay(int width, int height);
    ~SizedDisplay();
    SizedDisplay(const SizedDisplay&) = delete;
    SizedDisplay& operator=(const SizedDisplay&) = delete;

    std::string name;  // ":N"; empty when the server could not start

private:
    int pid = -1;
};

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
