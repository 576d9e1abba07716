#pragma once

#include <cstdint>
#include <string>

#include "scene/Vector3.h"

// One key of a curve path: a point and the offsets of its two Bezier handles.
struct CurveKey {
    Vector3 point;
    Vector3 inHandle;   // offset to the control point before `point` (segment ending here)
    Vector3 outHandle;  // offset to the control point after `point` (segment starting here)
};

// A movement path: up to 63 cubic Bezier segments through 64 keys, read from a
// curve file. The object following it runs its parameter from 0 to 1.
//
// Curve file layout (little-endian, exactly 2564 bytes, no header):
//   offset        size  content
//   0             4     segmentCount, int32
//   4 + 40k       12    key k point      (3 x float32)
//   16 + 40k      12    key k inHandle   (3 x float32)
//   28 + 40k      12    key k outHandle  (3 x float32)
//   40 + 40k      4     unused
// for k = 0 .. 63.
struct CurvePath {
    static constexpr int keyCount = 64;
    static constexpr int keyBytes = 40;
    static constexpr int fileBytes = 4 + keyCount * keyBytes;
    static constexpr int maxSegments = keyCount - 1;

    int32_t segmentCount = 0;  // as stored in the file; usableSegments() holds it to 0..63
    CurveKey keys[keyCount];

    // The segments the path has: segmentCount held to 0..maxSegments, since
    // only keys 0 to 63 exist and a damaged file may store any count. Every
    // reader of the count goes through this, so the tools show what the
    // player follows.
    int usableSegments() const;
    // Point on the path at parameter t; t outside 0..1 wraps to its fraction.
    Vector3 evaluate(float t) const;
};

static_assert(CurvePath::fileBytes == 2564, "a curve file is 2564 bytes");

// Reads a curve file into a path. A missing or short file leaves the keys it
// does not reach at zero (a missing one holds its object at the curve
// origin). Never fails.
CurvePath readCurveFile(const std::string& path);
// Reads a curve file, every call anew, and returns a path with its keys that
// lives until the program ends. Reads of the same bytes share one path, which
// must therefore never be changed.
CurvePath* loadCurveFile(const std::string& path);
