#pragma once

#include <initializer_list>

#include "base/FrameClock.h"
#include "sequence/ScreenOverlay.h"

// A copy of the overlay's four effects, for comparing states in tests.
struct OverlayEffects {
    ScreenOverlay::Fade whiteFade;
    ScreenOverlay::Fade blackFade;
    ScreenOverlay::Swell whitePulse;
    ScreenOverlay::Swell blackDip;
};

inline OverlayEffects effectsOf(const ScreenOverlay& overlay)
{
    return {overlay.whiteFade, overlay.blackFade, overlay.whitePulse, overlay.blackDip};
}

// The tempo unit the overlay tests play at.
constexpr float testTempoUnit = 0.25f;

// The effects a cleared overlay at the tests' tempo has after these triggers,
// at `clock`'s now.
inline OverlayEffects effectsAfter(const FrameClock& clock, std::initializer_list<int> triggers)
{
    ScreenOverlay overlay;
    overlay.init();
    overlay.tempoUnit = testTempoUnit;
    for (int trigger : triggers)
        overlay.sync(trigger, clock);
    return effectsOf(overlay);
}

inline bool sameFade(const ScreenOverlay::Fade& a, const ScreenOverlay::Fade& b)
{
    return a.startTime == b.startTime && a.endTime == b.endTime && a.reverse == b.reverse;
}

inline bool sameSwell(const ScreenOverlay::Swell& a, const ScreenOverlay::Swell& b)
{
    return a.startTime == b.startTime && a.endTime == b.endTime;
}

inline bool sameEffects(const OverlayEffects& a, const OverlayEffects& b)
{
    return sameFade(a.whiteFade, b.whiteFade) && sameFade(a.blackFade, b.blackFade) &&
           sameSwell(a.whitePulse, b.whitePulse) && sameSwell(a.blackDip, b.blackDip);
}
