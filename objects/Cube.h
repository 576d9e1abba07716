#pragma once

#include "objects/BoxObject.h"

// A textured box seen from outside, added onto what lies behind it, with its
// edges drawn a second time as lines.
class Cube : public BoxObject {
public:
    // Lighting off and additive blending, both left so for later objects.
    void draw() override;
};
