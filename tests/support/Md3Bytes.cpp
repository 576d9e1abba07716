#include "support/Md3Bytes.h"

#include <cstring>

namespace {

class ByteWriter {
public:
    void int32(int32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((uint32_t(value) >> shift) & 0xFF);
    }
    void int16(int16_t value)
    {
        bytes += static_cast<char>(uint16_t(value) & 0xFF);
        bytes += static_cast<char>(uint16_t(value) >> 8);
    }
    void byte(uint8_t value) { bytes += static_cast<char>(value); }
    void float32(float value)
    {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        int32(bits);
    }
    // A fixed-length text field, padded with zero bytes.
    void text(const char* value, size_t length)
    {
        std::string field(value);
        field.resize(length, '\0');
        bytes += field;
    }
    void zeros(size_t count) { bytes.append(count, '\0'); }

    std::string bytes;
};

constexpr int32_t surfaceHeaderSize = 108;

void writeSurface(ByteWriter& out, const Md3TestSurface& surface)
{
    const int32_t vertexCount = int32_t(surface.texCoords.size());
    const int32_t triangleCount = int32_t(surface.triangles.size());
    const int32_t trianglesAt = surfaceHeaderSize;
    const int32_t texCoordsAt = trianglesAt + 12 * triangleCount;
    const int32_t verticesAt = texCoordsAt + 8 * vertexCount;
    const int32_t end = verticesAt + 8 * int32_t(surface.positions.size());
    out.text("IDP3", 4);               // magic (not compared)
    out.text("surface", 64);           // name
    out.int32(0);                      // flags
    out.int32(surface.frameCount);     // frame count
    out.int32(0);                      // shader count
    out.int32(vertexCount);            // vertices per frame
    out.int32(triangleCount);          // triangle count
    out.int32(trianglesAt);            // triangles offset
    out.int32(end);                    // shaders offset (none; not used)
    out.int32(texCoordsAt);            // texture-coordinates offset
    out.int32(verticesAt);             // vertices offset
    out.int32(end);                    // end offset: the surface's length
    for (const auto& triangle : surface.triangles) {
        for (int32_t index : triangle)
            out.int32(index);          // three vertex indices
    }
    for (const auto& coord : surface.texCoords) {
        out.float32(coord[0]);         // s
        out.float32(coord[1]);         // t
    }
    for (size_t i = 0; i < surface.positions.size(); ++i) {
        for (int16_t component : surface.positions[i])
            out.int16(component);      // x, y, z in 1/64 units
        out.byte(surface.normals[i][0]);  // normal angle a
        out.byte(surface.normals[i][1]);  // normal angle b
    }
}

}  // namespace

std::string md3File(int32_t frameCount, int32_t tagCount,
                    const std::vector<Md3TestSurface>& surfaces)
{
    ByteWriter out;
    const int32_t framesAt = 108;
    const int32_t tagsAt = framesAt + 56 * frameCount;
    const int32_t surfacesAt = tagsAt + 112 * frameCount * tagCount;
    out.text("IDP3", 4);                  // magic
    out.int32(15);                        // version
    out.text("test model", 64);           // model name
    out.int32(0);                         // flags
    out.int32(frameCount);                // frame count
    out.int32(tagCount);                  // tag count
    out.int32(int32_t(surfaces.size()));  // surface count
    out.int32(0);                         // skin count
    out.int32(framesAt);                  // frames offset (not used)
    out.int32(tagsAt);                    // tags offset (not used)
    out.int32(surfacesAt);                // surfaces offset (not used)
    out.int32(0);                         // end offset (not used)
    out.zeros(56 * size_t(frameCount));   // frame records: bounds, origin, radius, name
    out.zeros(112 * size_t(frameCount) * size_t(tagCount));  // tag records: name, origin, axes
    for (const Md3TestSurface& surface : surfaces)
        writeSurface(out, surface);
    return out.bytes;
}

void putInt32(std::string& bytes, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = static_cast<char>((uint32_t(value) >> (8 * i)) & 0xFF);
}
