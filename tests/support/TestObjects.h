#pragma once

#include "scene/SceneObject.h"

// A 2 x 2 square in the z = 0 plane facing +z, in one flat colour; counts
// the traversals that reach it.
class ColourQuad : public SceneObject {
public:
    ColourQuad(float red, float green, float blue) : r(red), g(green), b(blue) {}
    void draw() override;
    void update(const FrameClock&) override { ++updates; }
    void sync(int32_t n) override { lastSync = n; }

    float r, g, b;
    int updates = 0;
    int draws = 0;
    int32_t lastSync = -1;
};
