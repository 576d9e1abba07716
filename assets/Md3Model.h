#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Header of an MD3 file, 108 bytes, as read. Frame and tag records follow it
// and then the surfaces, one after the other.
struct Md3Header {
    char magic[4] = {};      // "IDP3"
    int32_t version = 0;     // 15
    char name[64] = {};
    int32_t flags = 0;
    int32_t frameCount = 0;
    int32_t tagCount = 0;
    int32_t surfaceCount = 0;
    int32_t skinCount = 0;
    int32_t blockOffsets[4] = {};  // frames, tags, surfaces, end: not used
};

// One vertex of one key frame: position in 1/64 units and the normal as two
// angle bytes that index md3NormalTable.
struct Md3Vertex {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint8_t normalA = 0;
    uint8_t normalB = 0;
};

struct Md3TexCoord {
    float s = 0.0f;
    float t = 0.0f;
};

struct Md3Triangle {
    int32_t index[3] = {};
};

// A mesh of the model: one texture-coordinate set and `frameCount` vertex
// sets of `vertexCount` vertices, frame after frame.
struct Md3Surface {
    int32_t frameCount = 0;
    int32_t vertexCount = 0;
    std::vector<Md3Triangle> triangles;  // every index below vertexCount
    std::vector<Md3TexCoord> texCoords;  // vertexCount entries
    std::vector<Md3Vertex> vertices;     // frameCount x vertexCount entries

    // Vertex `index` of key frame `frame`; both must be in range.
    const Md3Vertex& vertex(int32_t frame, int32_t index) const
    {
        return vertices[size_t(frame) * size_t(vertexCount) + size_t(index)];
    }
};

// A vertex as drawn: normal and position blended between two key frames.
struct Md3BlendedVertex {
    float normal[3];
    float position[3];
};
// `from` blended towards `to` by weight f: positions in model units
// (1/64 of the stored values), normals from md3NormalTable, not renormalised.
Md3BlendedVertex blendVertex(const Md3Vertex& from, const Md3Vertex& to, float f);

// Normals of all angle-byte pairs: entry [a][b] with k = 2π/255 is
// (sin ak cos bk, sin ak sin bk, cos ak). Filled by buildNormalTable.
extern float md3NormalTable[256][256][3];
// Fills md3NormalTable unless it is filled already.
void buildNormalTable();

// The decoded surfaces of one model file. Models that load files decoding
// to the same surfaces share one mesh, which nothing changes once read; it
// counts against the show's memory budget while any model holds it.
struct Md3Mesh;

// A vertex-animated MD3 model with its playback state: two key frames
// blended linearly (positions and normals), advancing at framesPerSecond and
// wrapping after the last frame. Drawn in immediate mode in the file's own
// coordinate system; it sets no material or other GL state.
class Md3Model {
public:
    // loadFile results.
    static constexpr int loaded = 1;
    static constexpr int cannotOpen = -1;
    static constexpr int notAModel = -2;
    static constexpr int pastBudget = -3;  // a new mesh that the show's budget has no room for

    // Largest file read; anything longer is refused, which also keeps a
    // never-ending special file from being read forever.
    static constexpr size_t maxFileBytes = size_t(64) << 20;

    Md3Model();

    // Reads `path` (as scripts spell it). A file that cannot be opened, or
    // whose magic or version is wrong, leaves the model as it was; a file
    // whose counts, offsets or indices do not fit its length leaves the
    // model empty. Frames of the current pair past the new last frame wrap
    // to 0. A mesh of surfaces no other model holds must fit the show's
    // memory budget; one that does not leaves the model empty (pastBudget).
    int loadFile(const std::string& path);
    // Draws every surface with frame a blended towards frame b by weight f;
    // a surface that lacks either frame is skipped.
    void drawFrames(int32_t a, int32_t b, float f) const;
    // drawFrames of the current pair and fraction.
    void draw() const { drawFrames(currentFrame, nextFrame, frameFraction); }
    // Sets the current normal and texture coordinate that draw() leaves (its
    // last vertex's), without drawing: for a frame nobody sees, whose GL
    // state later frames still build on.
    void leaveDrawnAttributes() const;
    // Stores the pair (a, b) and fraction x, turning each whole step of x
    // above 1 into one advance of both frames; x below 0, not a number or
    // infinite stores fraction 0.
    void setFrame(int32_t a, int32_t b, float x);
    // Moves the animation on by framesPerSecond x delta key frames.
    void advance(double delta);
    // Frees all surfaces; the model then draws nothing.
    void release();

    bool isEmpty() const { return surfaces().empty(); }
    // The decoded surfaces, shared with the models that loaded the same.
    const std::vector<Md3Surface>& surfaces() const;
    // True when both models draw the one decoded copy of their surfaces.
    bool sharesMeshWith(const Md3Model& other) const { return mesh && mesh == other.mesh; }

    int32_t currentFrame = 0;
    int32_t nextFrame = 0;
    float frameFraction = 0.0f;
    int32_t framesPerSecond = 25;
    Md3Header header;        // as read by the last successful load
    int32_t lastFrame = 0;   // highest frame index; the animation wraps after it
    bool textured = true;    // send the file's texture coordinates

private:
    std::shared_ptr<const Md3Mesh> mesh;  // none while empty
};
