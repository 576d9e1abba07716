#pragma once

#include <cmath>

#include "scene/Vector3.h"

// One vertex of the procedural meshes in GL's GL_N3F_V3F interleaved layout:
// the normal, then the position, six packed 32-bit floats.
struct MeshVertex {
    Vector3 normal;
    Vector3 position;
};

static_assert(sizeof(MeshVertex) == 24, "GL_N3F_V3F is six packed floats");

// a - b, component by component.
inline Vector3 difference(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The right-handed cross product a x b.
inline Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// `v` divided by its length, in single precision.
inline Vector3 unitLength(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}
