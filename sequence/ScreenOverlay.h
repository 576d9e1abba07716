#pragma once

#include <cstdint>

#include "scene/SceneObject.h"

// Full-screen flashes and fades drawn over the finished picture, started by
// numbered triggers (sync values and start-up) and timed on the frame clock.
class ScreenOverlay : public SceneObject {
public:
    // Clears every effect.
    void init() override;
    // Draws the running effects over the whole viewport.
    void draw() override;
    // Trigger n (0 to 6) starts its effect; other numbers are ignored.
    void sync(int32_t n) override;
};

extern ScreenOverlay screenOverlay;
