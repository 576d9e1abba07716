#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/FrameClock.h"

// An RGBA pixel read back from the frame buffer.
struct Pixel {
    uint8_t r, g, b, a;
};

// Opens the player's real 800 x 600 window with its GL state (needs an X
// display: Xvfb in CI) once per test program, and gives each test a cleared
// frame with the frame clock under the test's control. Each test starts from
// the GL state the window opened with and from the engine's globals as a new
// process has them, whatever the tests before it in the process left, so the
// tests of a program can run in one process in any order.
class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Clears like the frame loop does, with identity model-view and texturing off.
    void beginFrame();
    // Pixel at window coordinates (x right, y down from the top edge), read
    // from the back buffer, which is where the frame was drawn.
    Pixel pixelAt(int x, int y);
    // The whole back buffer, rows from the top.
    std::vector<Pixel> readFrame();

    FrameClock clock;  // the frame the test's traversals step and draw
};

// Whether two frames read back are the same, pixel for pixel.
bool samePixels(const std::vector<Pixel>& a, const std::vector<Pixel>& b);

// Component within `tolerance` of `expected` (0 to 255).
::testing::AssertionResult ColourNear(const Pixel& actual, int r, int g, int b, int tolerance = 3);
