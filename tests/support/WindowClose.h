#pragma once

#include <string>

// Asks the X window `window` (its id as xdotool prints it) on display
// `displayName` to close, as a window manager does when its close button is
// pressed: a WM_DELETE_WINDOW message. False when the display or the window
// cannot be reached.
bool askWindowToClose(const std::string& displayName, const std::string& window);
