#include "base/FrameClock.h"

#include <SDL.h>

double currentSeconds()
{
    // Convert the unsigned count exactly before scaling, so wrap-around of the
    // 32-bit tick counter never turns into a negative time.
    return static_cast<double>(SDL_GetTicks()) * 0.001;
}

void FrameClock::start()
{
    delta = 1.0;
    previous = currentSeconds();
}

void FrameClock::tick()
{
    const double t = currentSeconds();
    now = t;
    delta = t - previous;
    previous = t;
}

FrameClock frameClock;
