#include "support/GlWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "base/FrameClock.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"

void GlTest::SetUpTestSuite()
{
    openWindowForDrawing();
}

void GlTest::SetUp()
{
    frameClock = FrameClock{};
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
