#include "support/GlWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/FontTextures.h"
#include "assets/Material.h"
#include "base/FileWatch.h"
#include "base/FrameClock.h"
#include "scene/Camera.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"

namespace {

// The projection the window opened with (the player's frustum).
GLfloat openingProjection[16];
bool openingStateKept = false;

void popMatrices(GLenum mode, GLenum depthName)
{
    glMatrixMode(mode);
    GLint depth = 1;
    glGetIntegerv(depthName, &depth);
    for (; depth > 1; --depth)
        glPopMatrix();
    glLoadIdentity();
}

// Keeps the GL state of the window as it opened, once, before any test has
// drawn: the attribute groups (capabilities, fog, lights and material,
// blending, depth, clear colour, scissor box, viewport, texture bindings,
// pixel store, vertex arrays) on GL's own attribute stacks, the projection
// here, as the matrices are not part of them.
void keepOpeningGlState()
{
    if (openingStateKept)
        return;
    glGetFloatv(GL_PROJECTION_MATRIX, openingProjection);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    openingStateKept = true;
}

// Puts back the GL state the window opened with, as a test in a process of
// its own finds it. Drawing code leaves state behind on purpose (a fog's
// colour becomes the clear colour, lighting and texture generation stay on,
// a cube leaves additive blending), and a test that stops at a failed
// assertion leaves what it set: matrices or attributes pushed, feedback mode.
void restoreOpeningGlState()
{
    glRenderMode(GL_RENDER);
    GLint depth = 0;
    for (glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth); depth > 0; --depth)
        glPopAttrib();  // the last one holds the opening state
    for (glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth); depth > 0; --depth)
        glPopClientAttrib();
    // A seek's stepping switches it on, and no attribute group holds it.
    glDisable(GL_RASTERIZER_DISCARD);
    popMatrices(GL_TEXTURE, GL_TEXTURE_STACK_DEPTH);
    popMatrices(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH);
    glLoadMatrixf(openingProjection);
    popMatrices(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH);
    openingStateKept = false;
    keepOpeningGlState();  // again, for the next test
    while (glGetError() != GL_NO_ERROR) {
    }
}

// The engine's globals as a new process has them: no scenes, materials,
// font sheets, music or watched show files of an earlier test, no sync value waiting for a
// frame, the clocks and the overlay at zero. The sink for reader notes is
// not among them: a test's fixture installs its own before this runs.
void resetEngineGlobals()
{
    musicPlayer.release();
    std::vector<uint8_t> stale;
    musicPlayer.takeSyncValues(stale);
    musicPlayer.tempoUnit = 0.0f;
    demoSequence.clearScenes();  // the vector balls' clocks with them
    activeCamera = nullptr;
    materialLibrary.clear();
    fontTextures.release();
    screenOverlay = ScreenOverlay{};
    frameClock = FrameClock{};
    showFiles.clear();
}

}  // namespace

void GlTest::SetUpTestSuite()
{
    openWindowForDrawing();
    keepOpeningGlState();
}

void GlTest::SetUp()
{
    restoreOpeningGlState();
    resetEngineGlobals();
    clock = FrameClock{};
    beginFrame();
}

void GlTest::beginFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
}

Pixel GlTest::pixelAt(int x, int y)
{
    Pixel pixel{};
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(x, 599 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

std::vector<Pixel> GlTest::readFrame()
{
    std::vector<Pixel> pixels(800 * 600);
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<Pixel> topFirst(pixels.size());
    for (int y = 0; y < 600; ++y)
        std::copy_n(&pixels[(599 - y) * 800], 800, &topFirst[y * 800]);
    return topFirst;
}

::testing::AssertionResult ColourNear(const Pixel& actual, int r, int g, int b, int tolerance)
{
    if (std::abs(actual.r - r) <= tolerance && std::abs(actual.g - g) <= tolerance &&
        std::abs(actual.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
           << ") is not near (" << r << ", " << g << ", " << b << ")";
}

bool samePixels(const std::vector<Pixel>& a, const std::vector<Pixel>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const Pixel& p, const Pixel& q) {
               return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
           });
}
