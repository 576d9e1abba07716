#pragma once

#include "objects/BoxObject.h"

// A textured box seen from inside: scaled up around the camera it encloses
// the viewer. Blends with whatever blend state the object before it left.
class InvertedCube : public BoxObject {
public:
    void draw() override;
};
