#pragma once

#include <string>
#include <vector>

#include "shell/PlayerOptions.h"

// How fast the players draw: as fast as frames come (no options), at most
// --max-fps N a second, or at most the display's refresh rate (--party).
// The waiting itself is base/FramePacer's.

// The display's refresh rate in frames a second, for the screen the
// player's window is on (XRandR's current mode there); 0 when it cannot be
// known (no X display, no XRandR, or a virtual display that gives no rate).
// Needs the player's window open.
double displayRefreshRate();

// The cap the options ask for, given the display's refresh rate (0 when
// unknown): --max-fps N, else the refresh rate when capping at it (the
// fallback rate when it is unknown), else 0 for no cap.
double frameRateCap(const PlayerOptions& options, double refreshRate);
// The same for the display the window is on: asks for its refresh rate only
// when the options cap at it.
double chosenFrameRate(const PlayerOptions& options);

// Whether the driver waits for the display's refresh at each swap: the swap
// interval it reports (SDL_GL_SWAP_CONTROL) after the window opened; -1 when
// it cannot tell.
int grantedSwapInterval();

// What the authoring player tells about the pacing the options asked for,
// one line each: whether vsync was granted, and the frame cap. Empty without
// --vsync, --max-fps and --party.
std::vector<std::string> pacingNotes(const PlayerOptions& options, double cap,
                                     double refreshRate, int swapInterval);
