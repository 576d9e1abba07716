#include "procedural/VectorBall.h"

#include <GL/gl.h>
#include <cmath>

#include "base/Angles.h"
#include "scene/ScreenSpace.h"

VectorBallClocks vectorBallClocks;

namespace {

// Single-precision constants, as the shape has always been computed.
constexpr float pi = 3.1415927f;
constexpr float fourPi = 12.566371f;
constexpr float sixPi = 18.849556f;

constexpr float wireScale = 1.001f;   // the wireframe just outside the solid surface
constexpr float shellScale = 1.05f;   // each glow shell over the one before
constexpr int32_t shellCount = 3;

// The whole vertex array, already given to GL, as one primitive; nothing for
// a frame nobody sees.
void drawSurface(GLenum mode, bool shownFrame)
{
    if (shownFrame)
        glDrawArrays(mode, 0, VectorBall::vertexCount);
}

}  // namespace

uint64_t VectorBall::bufferBytes() const
{
    return (uint64_t(vertexCount) + uint64_t(ringCount + 1) * segmentCount) * sizeof(MeshVertex);
}

void VectorBall::init()
{
    renderBuffer.assign(vertexCount, MeshVertex{});
    latitudeLines.assign(static_cast<size_t>(ringCount + 1) * segmentCount, MeshVertex{});
    wobble = 0.0f;
    wobbleActive = false;
    rotating = true;
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    takeSurfaceWaves();
    rebuildSurface();
}

void VectorBall::sync(int32_t n)
{
    if (n == 1)
        wobbleActive = true;
}

void VectorBall::update(const FrameClock& clock)
{
    if (renderBuffer.empty())
        return;
    VectorBallClocks& clocks = vectorBallClocks;
    clocks.waveTimeA = static_cast<float>(clocks.waveTimeA + clock.delta * 10);
    clocks.waveTimeB = static_cast<float>(clocks.waveTimeB + clock.delta * 8);
    if (wobbleActive) {
        // Rises to 1.5 over about 16 s, then swings with a period of about 63 s.
        wobble = 1.5f * std::sin(clocks.wobbleTime);
        clocks.wobbleTime = static_cast<float>(clocks.wobbleTime + clock.delta * 0.1);
    }
    takeSurfaceWaves();
    if (surfaceMesh.rebuildInUpdate(clock))
        rebuildSurface();
}

void VectorBall::takeSurfaceWaves()
{
    surfaceWaves = {vectorBallClocks.waveTimeA, vectorBallClocks.waveTimeB, wobble};
}

void VectorBall::refreshMesh()
{
    if (surfaceMesh.takeStale())
        rebuildSurface();
}

// The vertex on latitude line `line` (0 at the top pole, ringCount at the
// bottom one) at step `step` around the axis; its normal points away from the
// centre, not across the surface.
MeshVertex VectorBall::surfaceVertex(int32_t line, int32_t step) const
{
    const SurfaceWaves& shape = surfaceWaves;
    const float v = static_cast<float>(line) / static_cast<float>(ringCount);
    const float w = fourPi * v;
    const float j = static_cast<float>(step);
    const float s = static_cast<float>(segmentCount);
    const float waves = 10.0f + 4.0f * std::sin(shape.waveTimeA + sixPi * j / s) +
                        12.0f * (std::sin(shape.waveTimeB + twoPi * j / s) + std::cos(shape.waveTimeB + w)) +
                        std::sin(shape.waveTimeA + w);
    const float radius = 40.0f + 20.0f * (1.0f - std::sin(pi * v)) + shape.wobble * std::sin(pi * v) * waves;
    const float theta = pi * static_cast<float>(line) / static_cast<float>(ringCount);
    const float phi = twoPi * j / s;
    MeshVertex vertex;
    vertex.position.set(radius * std::sin(theta) * std::sin(phi), radius * std::sin(theta) * std::cos(phi),
                        radius * std::cos(theta));
    vertex.normal = unitLength(vertex.position);
    return vertex;
}

void VectorBall::rebuildSurface()
{
    for (int32_t line = 0; line <= ringCount; ++line)
        for (int32_t step = 0; step < segmentCount; ++step)
            latitudeLines[static_cast<size_t>(line) * segmentCount + step] = surfaceVertex(line, step);
    MeshVertex* out = renderBuffer.data();
    for (int32_t band = 0; band < ringCount; ++band) {
        for (int32_t step = 0; step < segmentCount; ++step) {
            *out++ = latitudeLines[static_cast<size_t>(band + 1) * segmentCount + step];
            *out++ = latitudeLines[static_cast<size_t>(band) * segmentCount + step];
        }
    }
}

void VectorBall::draw()
{
    if (renderBuffer.empty())
        return;
    const bool shownFrame = drawingShownFrame();
    if (shownFrame)
        refreshMesh();
    glEnable(GL_BLEND);
    setBallLights();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glInterleavedArrays(GL_N3F_V3F, 0, renderBuffer.data());
    drawSurface(GL_TRIANGLE_STRIP, shownFrame);

    setLineWidth(2.0f);
    glColor4f(0.0f, 0.0f, 0.2f, 1.0f);
    glScalef(wireScale, wireScale, wireScale);
    drawSurface(GL_LINE_STRIP, shownFrame);

    // Each shell adds its lit colour at alpha 0.05; the scaling is left on
    // the matrix, so the object's children inherit it.
    glColor4f(0.1f, 1.0f, 1.0f, 0.05f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (int32_t shell = 0; shell < shellCount; ++shell) {
        glScalef(shellScale, shellScale, shellScale);
        drawSurface(GL_TRIANGLE_STRIP, shownFrame);
    }

    // Blending, lights 0 and 1 and the line width stay set; texturing off.
    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Light 0 from the upper left front and light 1 from the upper right back,
// fixed in eye coordinates.
void VectorBall::setBallLights()
{
    const GLfloat ambient[] = {0.2f, 0.1f, 0.1f, 1.0f};
    const GLfloat diffuse[] = {0.6f, 0.6f, 0.8f, 1.0f};
    const GLfloat position0[] = {-60.0f, 60.0f, 60.0f, 1.0f};
    const GLfloat position1[] = {60.0f, 60.0f, -60.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, position0);
    glLightfv(GL_LIGHT1, GL_POSITION, position1);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glPopMatrix();
}
