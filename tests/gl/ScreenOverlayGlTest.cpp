#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "base/FrameClock.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"
#include "support/GlWindow.h"

namespace {

// The frame clear colour is the picture the overlay covers.
constexpr double pictureRed = 0.7, pictureGreen = 0.0, pictureBlue = 0.5;

struct Colour {
    double r, g, b;
};

constexpr Colour picture{pictureRed, pictureGreen, pictureBlue};
constexpr Colour white{1.0, 1.0, 1.0};
constexpr Colour black{0.0, 0.0, 0.0};

Colour addWhite(Colour c, double alpha)
{
    return {std::min(1.0, c.r + alpha), std::min(1.0, c.g + alpha), std::min(1.0, c.b + alpha)};
}

Colour scale(Colour c, double alpha)
{
    return {c.r * alpha, c.g * alpha, c.b * alpha};
}

::testing::AssertionResult CentreIs(Pixel pixel, Colour expected)
{
    return ColourNear(pixel, int(std::lround(expected.r * 255)), int(std::lround(expected.g * 255)),
                      int(std::lround(expected.b * 255)), 3);
}

class OverlayGl : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        overlay.tempoUnit = 0.25f;
        overlay.init();
    }
    void TearDown() override
    {
        overlay.tempoUnit = 0.0f;
        setFixedGlState();  // the overlay leaves blending off, as the frame loop expects
    }

    // Draws one frame's overlay over the cleared picture at clock time `now`.
    Pixel drawAt(double now)
    {
        beginFrame();
        clock.now = now;
        overlay.draw(clock);
        return pixelAt(400, 300);
    }

    ScreenOverlay overlay;
    FrameClock clock;
};

struct FrameCase {
    int trigger;
    double p;  // remaining fraction at the drawn frame: 1 at the trigger, 0 at the end
    Colour expected;
};

std::ostream& operator<<(std::ostream& out, const FrameCase& c)
{
    return out << "trigger " << c.trigger << " at p = " << c.p;
}

class OverlayFrames : public OverlayGl, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(OverlayFrames, BlendsItsCurveOverThePicture)
{
    clock.now = 20.0;
    overlay.sync(GetParam().trigger, clock);
    const auto& [end, start] = [&] {
        switch (GetParam().trigger) {
        case 2: case 3: return std::pair{overlay.blackFade.endTime, overlay.blackFade.startTime};
        case 4: return std::pair{overlay.whitePulse.endTime, overlay.whitePulse.startTime};
        case 5: return std::pair{overlay.blackDip.endTime, overlay.blackDip.startTime};
        default: return std::pair{overlay.whiteFade.endTime, overlay.whiteFade.startTime};
        }
    }();
    const double now = GetParam().p == 0.0 ? end : end - GetParam().p * (end - start);
    EXPECT_TRUE(CentreIs(drawAt(now), GetParam().expected));
    // The frame after the end shows the picture unchanged.
    EXPECT_TRUE(CentreIs(drawAt(end + 0.001), picture));
}

INSTANTIATE_TEST_SUITE_P(Curves, OverlayFrames, ::testing::Values(
    FrameCase{0, 1.0, white},                        // the flash at its trigger
    FrameCase{0, 0.5, addWhite(picture, 0.5)},
    FrameCase{0, 0.0, picture},                      // its last frame adds nothing
    FrameCase{1, 1.0, picture},
    FrameCase{1, 0.0, white},                        // brightening ends at full white
    FrameCase{2, 0.5, scale(picture, 0.5)},
    FrameCase{2, 0.0, black},                        // fade to black: end frame, p = 0
    FrameCase{3, 1.0, black},                        // fade in from black starts black
    FrameCase{3, 0.0, picture},
    FrameCase{4, 0.5, white},                        // pulse peak: sin(pi / 2) = 1
    FrameCase{4, 5.0 / 6.0, addWhite(picture, 0.5)}, // sin(5 pi / 6) = 0.5
    FrameCase{4, 0.0, picture},
    FrameCase{5, 0.5, black},                        // dip bottom
    FrameCase{5, 1.0 / 6.0, scale(picture, 0.5)},
    FrameCase{5, 0.0, picture},
    FrameCase{6, 0.0, white}),
    [](const ::testing::TestParamInfo<FrameCase>& tested) {
        return "trigger_" + std::to_string(tested.param.trigger) + "_at_p_" +
               std::to_string(int(std::lround(tested.param.p * 1000))) + "_thousandths";
    });

TEST_F(OverlayGl, CompositesAllFourEffectsInTheirFixedOrder)
{
    clock.now = 0.0;
    for (int trigger : {5, 4, 2, 0})  // trigger order does not matter, drawing order does
        overlay.sync(trigger, clock);
    const double sinP = std::sin(3.1415927f * 0.8);
    Colour expected = addWhite(picture, 0.5);  // white fade, p = 0.5
    expected = scale(expected, 0.8);           // black fade, p = 0.8
    expected = addWhite(expected, sinP);       // white pulse
    expected = scale(expected, 1.0 - sinP);    // black dip
    EXPECT_TRUE(CentreIs(drawAt(0.1), expected));
}

TEST_F(OverlayGl, RestoresMatricesAndLeavesTheStateTheFrameLoopExpects)
{
    GLdouble projectionBefore[16], projectionAfter[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projectionBefore);
    clock.now = 1.0;
    overlay.sync(4, clock);
    drawAt(1.1);
    glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);
    EXPECT_TRUE(std::equal(projectionBefore, projectionBefore + 16, projectionAfter));
    GLint modelviewDepth = 0, projectionDepth = 0, mode = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(modelviewDepth, 1);
    EXPECT_EQ(projectionDepth, 1);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

// Without music the tempo unit is 0: the tempo effects have no length and
// show nothing, not even on their trigger frame.
TEST_F(OverlayGl, TempoEffectsShowNothingWhileNoMusicSetTheTempo)
{
    overlay.tempoUnit = 0.0f;
    for (int trigger : {1, 2, 3, 4, 5, 6}) {
        clock.now = 2.0;
        overlay.init();
        overlay.sync(trigger, clock);
        EXPECT_TRUE(CentreIs(drawAt(2.0), picture)) << "trigger " << trigger;
    }
}

}  // namespace
