#pragma once

#include <cmath>

// Position, angles in degrees, or scale factors: three 32-bit floats, 12 bytes.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3& set(float nx, float ny, float nz)
    {
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }
    Vector3& assign(const Vector3& other) { return *this = other; }
    Vector3 add(const Vector3& other) const { return {x + other.x, y + other.y, z + other.z}; }
    Vector3 multiply(float k) const { return {x * k, y * k, z * k}; }
};

static_assert(sizeof(Vector3) == 12, "Vector3 is three packed floats");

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
