#pragma once

#include "scene/Vector3.h"

// One vertex of the procedural meshes in GL's GL_N3F_V3F interleaved layout:
// the normal, then the position, six packed 32-bit floats.
struct MeshVertex {
    Vector3 normal;
    Vector3 position;
};

static_assert(sizeof(MeshVertex) == 24, "GL_N3F_V3F is six packed floats");
