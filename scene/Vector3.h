#pragma once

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
