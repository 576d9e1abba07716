// MD3 reader and immediate-mode drawing. The whole file is read into memory
// and every count, offset and size is checked against its length before any
// array is taken from it, so no file can make the reader look outside its
// bytes, allocate more than the file holds, or draw past a loaded array.
#include "assets/Md3Model.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/ByteReader.h"
#include "base/FilePath.h"
#include "base/MemoryBudget.h"

float md3NormalTable[256][256][3];

struct Md3Mesh {
    std::vector<Md3Surface> surfaces;
    uint64_t budgetedBytes = 0;  // counted against showBudget while the mesh lives

    ~Md3Mesh() { showBudget.releaseBytes(budgetedBytes); }
};

namespace {

bool normalTableFilled = false;

// File layout, all little-endian.
//   header  108 bytes (below)
//   frames  frameCount x 56 bytes                (not used)
//   tags    frameCount x tagCount x 112 bytes    (not used)
//   surfaces, each starting where the previous one ends

// File header, 108 bytes, read field by field in this order:
//   offset size field
//        0    4 magic "IDP3"
//        4    4 version (15)
//        8   64 name                      (not used)
//       72    4 flags                     (not used)
//       76    4 frame count
//       80    4 tag count
//       84    4 surface count
//       88    4 skin count                (not used)
//       92   16 frames, tags, surfaces and end offsets (not used: the blocks
//              are found by walking the counts)
constexpr uint64_t headerSize = 108;
constexpr uint64_t headerNameField = 8;
constexpr uint64_t headerFlagsField = 72;
constexpr uint64_t headerFrameCountField = 76;
constexpr uint64_t headerBlockOffsetsField = 92;
static_assert(sizeof(Md3Header::magic) + 4 == headerNameField, "magic and version lead");
static_assert(headerNameField + sizeof(Md3Header::name) == headerFlagsField, "64-byte name");
static_assert(headerFrameCountField + 4 * 4 == headerBlockOffsetsField,
              "frame, tag, surface and skin counts");
static_assert(headerBlockOffsetsField + sizeof(Md3Header::blockOffsets) == headerSize,
              "the block offsets close the header");

constexpr uint64_t frameRecordSize = 56;
constexpr uint64_t tagRecordSize = 112;
constexpr int32_t md3Version = 15;

// Surface header, 108 bytes; offsets from the start of the surface:
//   offset size field
//        0    4 magic                     (not compared)
//        4   64 name                      (not used)
//       68    4 flags                     (not used)
//       72    4 frame count
//       76    4 shader count              (not used)
//       80    4 vertex count
//       84    4 triangle count
//       88    4 triangles offset
//       92    4 shaders offset            (not used)
//       96    4 texture-coordinates offset
//      100    4 vertices offset
//      104    4 end offset: the length of the whole surface
constexpr uint64_t surfaceHeaderSize = 108;
constexpr uint64_t surfaceFrameCountField = 72;
constexpr uint64_t surfaceVertexCountField = 80;
constexpr uint64_t surfaceTrianglesField = 88;
constexpr uint64_t surfaceTexCoordsField = 96;
static_assert(surfaceTexCoordsField + 12 == surfaceHeaderSize, "end offset closes the header");

constexpr uint64_t triangleSize = 12;
constexpr uint64_t texCoordSize = 8;
constexpr uint64_t vertexSize = 8;

// One angle step of the normal encoding: 2π / 255.
constexpr double normalAngleStep = 0.024639942381096416;
constexpr float positionScale = 1.0f / 64.0f;

// True when `count` records of `size` bytes fit in `available` bytes; the
// product is never formed, so huge counts cannot overflow it.
bool recordsFit(uint64_t count, uint64_t size, uint64_t available)
{
    return count <= available / size;
}

bool readHeader(ByteReader& in, Md3Header& header)
{
    for (char& c : header.magic)
        c = static_cast<char>(in.get8());
    header.version = in.s32le();
    for (char& c : header.name)
        c = static_cast<char>(in.get8());
    header.flags = in.s32le();
    header.frameCount = in.s32le();
    header.tagCount = in.s32le();
    header.surfaceCount = in.s32le();
    header.skinCount = in.s32le();
    for (int32_t& offset : header.blockOffsets)
        offset = in.s32le();
    return in.ok && in.offset() == headerSize;
}

bool isMd3Header(const Md3Header& header)
{
    return std::memcmp(header.magic, "IDP3", 4) == 0 && header.version == md3Version;
}

// Steps past the frame and tag records to the first surface.
bool skipFramesAndTags(ByteReader& in, const Md3Header& header)
{
    if (header.frameCount < 1 || header.tagCount < 0 || header.surfaceCount < 0)
        return false;
    const uint64_t frames = uint64_t(header.frameCount);
    const uint64_t tags = frames * uint64_t(header.tagCount);
    if (!recordsFit(frames, frameRecordSize, in.remaining()))
        return false;
    in.skip(frames * frameRecordSize);
    if (!recordsFit(tags, tagRecordSize, in.remaining()))
        return false;
    in.skip(tags * tagRecordSize);
    return in.ok;
}

// Decodes `count` records of `size` bytes at `offset` of the surface's bytes
// into `records`; false when they do not lie inside the surface or a record
// is refused by `decode`.
template <typename Record, typename Decode>
bool readRecords(ByteReader& surfaceBytes, int32_t offset, uint64_t count, uint64_t size,
                 std::vector<Record>& records, Decode decode)
{
    if (offset < 0)
        return false;
    surfaceBytes.seek(uint64_t(offset));
    if (!surfaceBytes.ok || !recordsFit(count, size, surfaceBytes.remaining()))
        return false;
    ByteReader in(surfaceBytes.take(count * size), size_t(count * size));
    records.resize(size_t(count));
    for (Record& record : records) {
        if (!decode(in, record))
            return false;
    }
    return in.ok;
}

bool readTriangles(ByteReader& surfaceBytes, int32_t offset, int32_t count, Md3Surface& surface)
{
    const int32_t vertexCount = surface.vertexCount;
    return count >= 0 &&
           readRecords(surfaceBytes, offset, uint64_t(count), triangleSize, surface.triangles,
                       [vertexCount](ByteReader& in, Md3Triangle& triangle) {
                           for (int32_t& index : triangle.index) {
                               index = in.s32le();
                               if (index < 0 || index >= vertexCount)
                                   return false;
                           }
                           return true;
                       });
}

bool readTexCoords(ByteReader& surfaceBytes, int32_t offset, Md3Surface& surface)
{
    return readRecords(surfaceBytes, offset, uint64_t(surface.vertexCount), texCoordSize,
                       surface.texCoords, [](ByteReader& in, Md3TexCoord& coord) {
                           coord.s = in.f32le();
                           coord.t = in.f32le();
                           return true;
                       });
}

bool readVertices(ByteReader& surfaceBytes, int32_t offset, Md3Surface& surface)
{
    const uint64_t count = uint64_t(surface.frameCount) * uint64_t(surface.vertexCount);
    return readRecords(surfaceBytes, offset, count, vertexSize, surface.vertices,
                       [](ByteReader& in, Md3Vertex& vertex) {
                           vertex.x = in.s16le();
                           vertex.y = in.s16le();
                           vertex.z = in.s16le();
                           vertex.normalA = in.get8();
                           vertex.normalB = in.get8();
                           return true;
                       });
}

// Reads the surface that starts at `start` of the file. Its arrays must lie
// inside its own length, so surfaces never share bytes and the model's
// memory stays below the file's size. `end` receives where the next begins.
bool readSurface(const std::vector<uint8_t>& file, uint64_t start, int32_t modelFrames,
                 Md3Surface& surface, uint64_t& end)
{
    if (start > file.size() || file.size() - start < surfaceHeaderSize)
        return false;
    ByteReader head(file.data() + start, size_t(surfaceHeaderSize));
    head.seek(surfaceFrameCountField);
    surface.frameCount = head.s32le();
    head.seek(surfaceVertexCountField);
    surface.vertexCount = head.s32le();
    const int32_t triangleCount = head.s32le();
    head.seek(surfaceTrianglesField);
    const int32_t trianglesOffset = head.s32le();
    head.seek(surfaceTexCoordsField);
    const int32_t texCoordsOffset = head.s32le();
    const int32_t verticesOffset = head.s32le();
    const int32_t length = head.s32le();
    if (!head.ok || surface.frameCount != modelFrames || surface.vertexCount < 0)
        return false;
    if (length < int32_t(surfaceHeaderSize) || uint64_t(length) > file.size() - start)
        return false;

    ByteReader surfaceBytes(file.data() + start, size_t(length));
    end = start + uint64_t(length);
    return readTexCoords(surfaceBytes, texCoordsOffset, surface) &&
           readVertices(surfaceBytes, verticesOffset, surface) &&
           readTriangles(surfaceBytes, trianglesOffset, triangleCount, surface);
}

bool readSurfaces(const std::vector<uint8_t>& file, ByteReader& in, const Md3Header& header,
                  std::vector<Md3Surface>& surfaces)
{
    // Each surface takes at least its header's bytes, which bounds the count.
    if (!recordsFit(uint64_t(header.surfaceCount), surfaceHeaderSize, in.remaining()))
        return false;
    surfaces.resize(size_t(header.surfaceCount));
    uint64_t start = in.offset();
    for (Md3Surface& surface : surfaces) {
        if (!readSurface(file, start, header.frameCount, surface, start))
            return false;
    }
    return true;
}

// A frame index after `steps` single advances, each of which moves a frame
// past lastFrame back to 0.
int32_t stepFrame(int32_t frame, double steps, int32_t lastFrame)
{
    if (steps <= 0.0)
        return frame;
    if (frame > lastFrame) {
        frame = 0;
        steps -= 1.0;
    } else if (frame < 0) {
        const double climb = std::fmin(steps, -double(frame));
        frame = static_cast<int32_t>(int64_t(frame) + int64_t(climb));
        steps -= climb;
        if (frame < 0)
            return frame;
    }
    const double frameCount = double(lastFrame) + 1.0;
    return int32_t(std::fmod(double(frame) + std::fmod(steps, frameCount), frameCount));
}

float blend(float from, float to, float f)
{
    return from + f * (to - from);
}

void emitVertex(const Md3Vertex& a, const Md3Vertex& b, float f)
{
    const Md3BlendedVertex drawn = blendVertex(a, b, f);
    glNormal3fv(drawn.normal);
    glVertex3fv(drawn.position);
}

// Whether drawSurface draws anything of `surface` for the frame pair.
bool drawsSurface(const Md3Surface& surface, int32_t a, int32_t b)
{
    return !surface.triangles.empty() && a >= 0 && b >= 0 && a < surface.frameCount &&
           b < surface.frameCount;
}

void drawSurface(const Md3Surface& surface, int32_t a, int32_t b, float f, bool textured)
{
    if (!drawsSurface(surface, a, b))
        return;
    const Md3Vertex* frameA = &surface.vertex(a, 0);
    const Md3Vertex* frameB = &surface.vertex(b, 0);
    const Md3TexCoord* coords = surface.texCoords.data();
    // Separate triangles: one primitive for all of them draws what one for
    // each did, vertex for vertex in the same order.
    glBegin(GL_TRIANGLES);
    for (const Md3Triangle& triangle : surface.triangles) {
        for (const int32_t i : triangle.index) {
            if (textured)
                glTexCoord2f(coords[i].s, coords[i].t);
            emitVertex(frameA[i], frameB[i], f);
        }
    }
    glEnd();
}

template <typename Record>
bool sameRecords(const std::vector<Record>& a, const std::vector<Record>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0);
}

bool sameSurfaces(const std::vector<Md3Surface>& a, const std::vector<Md3Surface>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Md3Surface& x, const Md3Surface& y) {
                          return x.frameCount == y.frameCount && x.vertexCount == y.vertexCount &&
                                 sameRecords(x.triangles, y.triangles) &&
                                 sameRecords(x.texCoords, y.texCoords) &&
                                 sameRecords(x.vertices, y.vertices);
                      });
}

uint64_t decodedBytes(const std::vector<Md3Surface>& surfaces)
{
    uint64_t bytes = surfaces.size() * sizeof(Md3Surface);
    for (const Md3Surface& surface : surfaces)
        bytes += surface.triangles.size() * sizeof(Md3Triangle) +
                 surface.texCoords.size() * sizeof(Md3TexCoord) +
                 surface.vertices.size() * sizeof(Md3Vertex);
    return bytes;
}

// Meshes in use, by a hash of the file bytes they were decoded from; files
// that hash alike are told apart by their decoded surfaces. A show that puts
// one model in many objects, or reloads a scene again and again, holds one
// decoded copy of it rather than one per object (a 60 MB model in 50 objects
// took 3 GB). The store holds no mesh itself: the last model that lets go of
// one frees it.
using MeshStore = std::unordered_map<size_t, std::vector<std::weak_ptr<const Md3Mesh>>>;

MeshStore& meshStore()
{
    static MeshStore store;
    return store;
}

size_t fileHash(const std::vector<uint8_t>& file)
{
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

// The mesh in use with these surfaces, or a new one for them when the
// budget has room; nullptr when it has not.
std::shared_ptr<const Md3Mesh> shareMesh(const std::vector<uint8_t>& file,
                                         std::vector<Md3Surface>& surfaces)
{
    std::vector<std::weak_ptr<const Md3Mesh>>& alike = meshStore()[fileHash(file)];
    alike.erase(std::remove_if(alike.begin(), alike.end(),
                               [](const std::weak_ptr<const Md3Mesh>& mesh) { return mesh.expired(); }),
                alike.end());
    for (const std::weak_ptr<const Md3Mesh>& entry : alike) {
        std::shared_ptr<const Md3Mesh> mesh = entry.lock();
        if (mesh && sameSurfaces(mesh->surfaces, surfaces))
            return mesh;
    }
    const uint64_t bytes = decodedBytes(surfaces);
    if (!showBudget.admitBytes(bytes))
        return nullptr;
    auto mesh = std::make_shared<Md3Mesh>();
    mesh->surfaces = std::move(surfaces);
    mesh->budgetedBytes = bytes;
    alike.push_back(mesh);
    return mesh;
}

}  // namespace

Md3BlendedVertex blendVertex(const Md3Vertex& from, const Md3Vertex& to, float f)
{
    const float* normalA = md3NormalTable[from.normalA][from.normalB];
    const float* normalB = md3NormalTable[to.normalA][to.normalB];
    return {{blend(normalA[0], normalB[0], f), blend(normalA[1], normalB[1], f),
             blend(normalA[2], normalB[2], f)},
            {blend(from.x * positionScale, to.x * positionScale, f),
             blend(from.y * positionScale, to.y * positionScale, f),
             blend(from.z * positionScale, to.z * positionScale, f)}};
}

void buildNormalTable()
{
    if (normalTableFilled)
        return;
    for (int a = 0; a < 256; ++a) {
        const double alpha = a * normalAngleStep;
        for (int b = 0; b < 256; ++b) {
            const double beta = b * normalAngleStep;
            float* entry = md3NormalTable[a][b];
            entry[0] = static_cast<float>(std::sin(alpha) * std::cos(beta));
            entry[1] = static_cast<float>(std::sin(alpha) * std::sin(beta));
            entry[2] = static_cast<float>(std::cos(alpha));
        }
    }
    normalTableFilled = true;
}

Md3Model::Md3Model()
{
    buildNormalTable();
}

int Md3Model::loadFile(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!readFileBytes(path, file, maxFileBytes + 1))
        return cannotOpen;
    ByteReader in(file.data(), file.size());
    Md3Header read;
    if (!readHeader(in, read) || !isMd3Header(read))
        return notAModel;

    release();
    std::vector<Md3Surface> readSurfaceList;
    if (file.size() > maxFileBytes || !skipFramesAndTags(in, read) ||
        !readSurfaces(file, in, read, readSurfaceList))
        return notAModel;
    mesh = shareMesh(file, readSurfaceList);
    if (!mesh) {
        showBudget.reportRefusal(path, "the model is not loaded");
        return pastBudget;
    }
    header = read;
    lastFrame = read.frameCount - 1;
    if (currentFrame > lastFrame)
        currentFrame = 0;
    if (nextFrame > lastFrame)
        nextFrame = 0;
    return loaded;
}

const std::vector<Md3Surface>& Md3Model::surfaces() const
{
    static const std::vector<Md3Surface> none;
    return mesh ? mesh->surfaces : none;
}

void Md3Model::drawFrames(int32_t a, int32_t b, float f) const
{
    for (const Md3Surface& surface : surfaces())
        drawSurface(surface, a, b, f, textured);
}

void Md3Model::leaveDrawnAttributes() const
{
    const Md3Surface* last = nullptr;
    for (const Md3Surface& surface : surfaces())
        if (drawsSurface(surface, currentFrame, nextFrame))
            last = &surface;
    if (!last)
        return;
    const int32_t i = last->triangles.back().index[2];
    if (textured)
        glTexCoord2f(last->texCoords[i].s, last->texCoords[i].t);
    const Md3BlendedVertex drawn =
        blendVertex(last->vertex(currentFrame, i), last->vertex(nextFrame, i), frameFraction);
    glNormal3fv(drawn.normal);
}

void Md3Model::setFrame(int32_t a, int32_t b, float x)
{
    if (!(x >= 0.0f) || std::isinf(x)) {
        x = 0.0f;
    } else if (x > 1.0f) {
        // All whole steps at once, leaving a fraction in (0, 1]: a whole
        // number keeps 1 (frame b shown fully).
        const double whole = std::floor(double(x));
        const double rest = double(x) - whole;
        const double steps = rest > 0.0 ? whole : whole - 1.0;
        b = stepFrame(b, steps, lastFrame);
        a = stepFrame(a, steps, lastFrame);
        x = rest > 0.0 ? static_cast<float>(rest) : 1.0f;
    }
    currentFrame = a;
    nextFrame = b;
    frameFraction = x;
}

void Md3Model::advance(double delta)
{
    const double position = double(framesPerSecond) * delta + double(frameFraction);
    // Beyond the float range the fraction is meaningless; setFrame refuses it.
    const float x = std::fabs(position) > double(FLT_MAX) ? INFINITY : static_cast<float>(position);
    setFrame(currentFrame, nextFrame, x);
}

void Md3Model::release()
{
    mesh.reset();
    header = Md3Header{};
    lastFrame = 0;
}
