#include "procedural/TorusKnot.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/Material.h"
#include "base/Angles.h"
#include "base/WordList.h"
#include "procedural/GeneratedTexture.h"

namespace {

// Single-precision constants, as the shape has always been computed.
constexpr float curveStep = 0.005f;  // fraction of the curve between samples
constexpr float sideStep = 0.05f;    // fraction of a turn between tube sides
constexpr float highestWinding = 12.0f;

// Verts per draw call: two strips plus two pairs (opaque) or one pair (glow)
// of the next; the overlap closes the seam the rings leave open.
constexpr int32_t opaqueCallVertices = 84;
constexpr int32_t glowCallVertices = 82;
constexpr int32_t drawCallCount = 100;
constexpr int32_t drawCallStride = 80;

char* appendText(char* out, const char* text)
{
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

// `label` then the three components separated by blanks, and a newline.
char* appendDebugLine(char* out, const char* label, const Vector3& v)
{
    out = appendText(out, label);
    out = formatGeneral(v.x, out);
    *out++ = ' ';
    out = formatGeneral(v.y, out);
    *out++ = ' ';
    out = formatGeneral(v.z, out);
    *out++ = '\n';
    return out;
}

void stepWinding(float& target)
{
    target += 1.0f;
    if (target > highestWinding)
        target = 0.0f;
}

}  // namespace

uint64_t TorusKnot::bufferBytes() const
{
    return uint64_t(vertexCount) * sizeof(MeshVertex) + uint64_t(curvePointCount) * sizeof(Vector3) +
           uint64_t(ringCount) * (sizeof(Ring) + ringDebugChars);
}

void TorusKnot::init()
{
    renderBuffer.assign(vertexCount, MeshVertex{});
    curvePoints.assign(curvePointCount, Vector3{});
    rings.assign(ringCount, Ring{});
    ringDebugText.assign(ringCount * ringDebugChars, '\0');
    takeTubeShape();
    rebuildTube();
}

void TorusKnot::load(const std::string& argument)
{
    WordList fields;
    fields.splitFields(argument);
    material = findMaterial(fields.wordAt(0));
}

void TorusKnot::sync(int32_t n)
{
    if (n == 1)
        stepWinding(targetKnotP);
    else if (n == 2)
        stepWinding(targetKnotQ);
    else if (n == 3)
        swell += 40.0f;
}

void TorusKnot::update(const FrameClock& clock)
{
    if (renderBuffer.empty())
        return;
    const double delta = clock.delta;
    phase = static_cast<float>(phase + 8 * delta);
    swell = static_cast<float>(swell * (1 - 8 * delta));
    knotP = static_cast<float>(knotP + (targetKnotP - knotP) * delta * 3);
    knotQ = static_cast<float>(knotQ + (targetKnotQ - knotQ) * delta * 3);
    takeTubeShape();
    if (!tubeMesh.rebuildInUpdate(clock))
        return;
    rebuildTube();
    // Through the same stream as the other echo lines, so that they keep
    // their order.
    writeDebugText(stdout);
}

void TorusKnot::takeTubeShape()
{
    tubeShape = {knotP, knotQ, phase, swell};
}

void TorusKnot::refreshMesh()
{
    if (tubeMesh.takeStale())
        rebuildTube();
}

void TorusKnot::rebuildTube()
{
    sampleCurve();
    float sideSines[sideCount];
    float sideCosines[sideCount];
    for (int32_t side = 0; side < sideCount; ++side) {
        const float angle = static_cast<float>(sideCount - side) * sideStep * twoPi;
        sideSines[side] = std::sin(angle);
        sideCosines[side] = std::cos(angle);
    }
    for (int32_t index = 0; index < ringCount; ++index) {
        frameRing(index, sideSines, sideCosines);
        formatRingDebugText(index);
    }
    fillStrips();
}

void TorusKnot::sampleCurve()
{
    for (int32_t i = 0; i < curvePointCount; ++i) {
        const float t = static_cast<float>(i) * curveStep * twoPi;
        const float p = tubeShape.p;
        const float q = tubeShape.q;
        const float r = (std::sin(q * t) + 2.0f) * 16.0f;
        curvePoints[i].set(r * std::cos(p * t), r * std::cos(q * t), r * std::sin(p * t));
    }
}

// The ring around curve point `index`: its frame from the direction to the
// next point, its rippling radius and its vertices, one per side.
void TorusKnot::frameRing(int32_t index, const float* sideSines, const float* sideCosines)
{
    Ring& ring = rings[index];
    const Vector3& p = curvePoints[index];
    const Vector3& following = curvePoints[(index + 1) % ringCount];
    const Vector3 tangent = difference(following, p);
    const Vector3 b = cross(tangent, following.add(p));
    ring.centre = p;
    ring.binormal = unitLength(b);
    ring.normal = unitLength(cross(b, tangent));

    const float u = static_cast<float>(index) * curveStep * twoPi;
    const TubeShape& shape = tubeShape;
    ring.radius = 3.0f * std::sin(2.0f * u - 0.5f * shape.phase) +
                  2.0f * std::sin(15.0f * u + shape.phase) + shape.swell + 7.0f;
    for (int32_t side = 0; side < sideCount; ++side) {
        const Vector3 offset = ring.binormal.multiply(sideSines[side] * ring.radius)
                                   .add(ring.normal.multiply(sideCosines[side] * ring.radius));
        ring.sides[side].normal = unitLength(offset);
        ring.sides[side].position = p.add(offset);
    }
}

void TorusKnot::formatRingDebugText(int32_t index)
{
    char* start = &ringDebugText[index * ringDebugChars];
    char* out = appendDebugLine(start, "n2:", rings[index].normal);
    out = appendDebugLine(out, "b:", rings[index].binormal);
    rings[index].debugLength = static_cast<size_t>(out - start);
}

// Strip k: for each side, the vertex on ring k, then the one on ring k + 1.
void TorusKnot::fillStrips()
{
    MeshVertex* out = renderBuffer.data();
    for (int32_t strip = 0; strip < stripCount; ++strip) {
        const Ring& thisRing = rings[strip % ringCount];
        const Ring& nextRing = rings[(strip + 1) % ringCount];
        for (int32_t side = 0; side < sideCount; ++side) {
            *out++ = thisRing.sides[side];
            *out++ = nextRing.sides[side];
        }
    }
}

// The lines in the order the vertices are stored, two per vertex. A frame's
// 16,080 lines are 868 KB, which a knot no longer keeps: they are assembled
// from the 200 ring texts into a chunk of whole strips and written a chunk at
// a time, about 14 writes a frame instead of 16,080 small ones.
void TorusKnot::writeDebugText(std::FILE* out) const
{
    if (rings.empty())
        return;
    char chunk[debugChunkBytes];
    char* end = chunk;
    for (int32_t strip = 0; strip < stripCount; ++strip) {
        if (static_cast<size_t>(chunk + debugChunkBytes - end) < stripDebugChars) {
            std::fwrite(chunk, 1, static_cast<size_t>(end - chunk), out);
            end = chunk;
        }
        end = appendStripDebugText(strip, end);
    }
    std::fwrite(chunk, 1, static_cast<size_t>(end - chunk), out);
}

// Strip k's lines: for each side, ring k's two lines, then ring k + 1's.
char* TorusKnot::appendStripDebugText(int32_t strip, char* out) const
{
    char* const pair = out;
    for (const int32_t ring : {strip % ringCount, (strip + 1) % ringCount}) {
        std::memcpy(out, &ringDebugText[ring * ringDebugChars], rings[ring].debugLength);
        out += rings[ring].debugLength;
    }
    const size_t pairLength = static_cast<size_t>(out - pair);
    for (int32_t side = 1; side < sideCount; ++side) {
        std::memcpy(out, pair, pairLength);
        out += pairLength;
    }
    return out;
}

void TorusKnot::draw()
{
    if (!beginLitMeshDraw(renderBuffer, drawingShownFrame(), [this] { refreshMesh(); }))
        return;
    const GLfloat ambient[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat diffuse[] = {10.0f, 10.0f, 10.0f, 1.0f};
    const GLfloat lightPosition[] = {100.0f, 100.0f, 200.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glPushMatrix();
    glLoadIdentity();  // the light stays put in eye coordinates
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHT0);
    glPopMatrix();

    beginGeneratedTexture(material, GL_SPHERE_MAP);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    glInterleavedArrays(GL_N3F_V3F, 0, renderBuffer.data());
    drawStrips(opaqueCallVertices);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glPushMatrix();
    drawStrips(glowCallVertices);
    glPopMatrix();

    // Lighting, light 0, 2D texturing and the additive blend stay on.
    glEnable(GL_DEPTH_TEST);
    endGeneratedTexture(material);
}

void TorusKnot::drawStrips(int32_t verticesPerCall) const
{
    if (!drawingShownFrame())
        return;
    for (int32_t call = 0; call < drawCallCount; ++call)
        glDrawArrays(GL_QUAD_STRIP, call * drawCallStride, verticesPerCall);
}
