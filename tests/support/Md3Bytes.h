#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One surface of a test model: positions in stored units (64 per model
// unit), frame after frame; normals as the two angle bytes.
struct Md3TestSurface {
    int32_t frameCount = 1;
    std::vector<std::array<float, 2>> texCoords;       // one per vertex
    std::vector<std::array<int16_t, 3>> positions;     // frameCount x vertices
    std::vector<std::array<uint8_t, 2>> normals;       // like positions
    std::vector<std::array<int32_t, 3>> triangles;
};

// The bytes of an MD3 file, written field by field in the layout the reader
// expects: header, frame records, tag records, then each surface with its
// triangles, texture coordinates and vertices in that order.
std::string md3File(int32_t frameCount, int32_t tagCount,
                    const std::vector<Md3TestSurface>& surfaces);

// Byte offsets inside md3File's output, for tests that damage one field.
namespace md3Offsets {
constexpr size_t version = 4;
constexpr size_t frameCount = 76;
constexpr size_t tagCount = 80;
constexpr size_t surfaceCount = 84;
// Start of the first surface.
constexpr size_t firstSurface(int32_t frames, int32_t tags)
{
    return 108 + 56 * size_t(frames) + 112 * size_t(frames) * size_t(tags);
}
// Fields relative to a surface's start.
constexpr size_t surfaceFrameCount = 72;
constexpr size_t surfaceVertexCount = 80;
constexpr size_t surfaceTriangleCount = 84;
constexpr size_t surfaceTriangles = 88;
constexpr size_t surfaceTexCoords = 96;
constexpr size_t surfaceVertices = 100;
constexpr size_t surfaceEnd = 104;
constexpr size_t surfaceHeaderSize = 108;
}  // namespace md3Offsets

// Overwrites the little-endian 32-bit value at `offset` of `bytes`.
void putInt32(std::string& bytes, size_t offset, int32_t value);
