#pragma once

#include <cstdint>

#include "base/FrameClock.h"

// Full-screen flashes and fades drawn over the finished picture, started by
// numbered triggers (sync values and start-up) and timed on the frame clock
// the caller passes. Each effect runs while the clock's `now` is not past its
// end time; a cleared effect ends at 0, which lies in the past from the first
// frame on. Not a scene object: it lives outside every scene's tree, and its
// triggers and drawing both need the clock.
class ScreenOverlay {
public:
    // A linear fade: alpha falls from 1 to 0, or rises when reversed.
    struct Fade {
        double endTime = 0.0;
        double startTime = 0.0;
        bool reverse = false;
    };
    // A half-sine swell over its whole run.
    struct Swell {
        double startTime = 0.0;
        double endTime = 0.0;
    };

    // Clears every effect.
    void init();
    // Draws the effects running at `clock`'s now over the whole viewport, in
    // the order white fade, black fade, white pulse, black dip.
    void draw(const FrameClock& clock) const;
    // Trigger n (0 to 6) starts (or restarts) its effect at `clock`'s now;
    // other numbers are ignored.
    void sync(int32_t n, const FrameClock& clock);
    // What trigger n shows, in a few words ("white flash"); none for numbers
    // without an effect. Kept beside sync() so the two change together.
    static const char* triggerName(int32_t n);

    Fade whiteFade;
    Fade blackFade;
    Swell whitePulse;
    Swell blackDip;
    // Length unit of the tempo-based effects: the playing module's BPM / 480,
    // given when the music starts; 0 while no music has set it.
    float tempoUnit = 0.0f;
};

extern ScreenOverlay screenOverlay;
