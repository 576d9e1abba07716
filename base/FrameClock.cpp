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
    startAt(currentSeconds());
}

void FrameClock::tick()
{
    tickAt(currentSeconds());
}

void FrameClock::startAt(double seconds)
{
    delta = 1.0;
    previous = seconds;
}

void FrameClock::tickAt(double seconds)
{
    now = seconds;
    delta = seconds - previous;
    previous = seconds;
}

FrameClock frameClock;
