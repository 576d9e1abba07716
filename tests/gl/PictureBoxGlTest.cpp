#include <GL/gl.h>

#include <ostream>

#include "scene/PictureBox.h"
#include "scene/ScreenSpace.h"
#include "sequence/ScreenOverlay.h"
#include "sequence/ShowRun.h"
#include "support/GlWindow.h"

namespace {

// A frame of another shape than 4:3, drawn in the bottom-left corner of the
// 800 x 600 window, and a point of each bar beside its picture (GL's window
// coordinates, from the bottom left).
struct BoxedFrame {
    int width, height;
    int barX[2], barY[2];
};

std::ostream& operator<<(std::ostream& out, const BoxedFrame& frame)
{
    return out << frame.width << "x" << frame.height;
}

class DisplayModeBars : public GlTest, public ::testing::WithParamInterface<BoxedFrame> {
protected:
    void TearDown() override
    {
        setPictureScale(1.0f);
        setFixedGlState();
    }

    // The pixel at GL's window coordinates.
    Pixel pixelAtBottomUp(int x, int y) { return pixelAt(x, 599 - y); }

    // Everything white, scissor or not: what a swap may leave in the back buffer.
    static void spoilBackBuffer()
    {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
    }
};

// After a swap the player clears the bars black again, whatever the back
// buffer held, and leaves the picture, the frame clear colour and the
// scissor box to the frame it draws next.
TEST_P(DisplayModeBars, StayBlackAfterEverySwap)
{
    const BoxedFrame frame = GetParam();
    drawPictureInFrame(frame.width, frame.height);
    setFixedGlState();
    spoilBackBuffer();
    clearBarsOfFrame(frame.width, frame.height);

    for (int bar = 0; bar < 2; ++bar)
        EXPECT_TRUE(ColourNear(pixelAtBottomUp(frame.barX[bar], frame.barY[bar]), 0, 0, 0)) << bar;
    const PictureBox box = pictureBox(frame.width, frame.height);
    const int middleX = box.x + box.width / 2, middleY = box.y + box.height / 2;
    EXPECT_TRUE(ColourNear(pixelAtBottomUp(middleX, middleY), 255, 255, 255));
    EXPECT_TRUE(ColourNear(pixelAtBottomUp(799, 599), 255, 255, 255)) << "outside the frame";

    GLint scissor[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(scissor[0], box.x);
    EXPECT_EQ(scissor[1], box.y);
    EXPECT_EQ(scissor[2], box.width);
    EXPECT_EQ(scissor[3], box.height);
    // The next frame's clear fills the picture with the frame clear colour.
    beginFrame();
    EXPECT_TRUE(ColourNear(pixelAtBottomUp(middleX, middleY), 178, 0, 128));
    EXPECT_TRUE(ColourNear(pixelAtBottomUp(frame.barX[0], frame.barY[0]), 0, 0, 0));
}

// A white flash covers the whole picture and nothing of the bars.
TEST_P(DisplayModeBars, OverlayCoversThePictureAlone)
{
    const BoxedFrame frame = GetParam();
    drawPictureInFrame(frame.width, frame.height);
    setFixedGlState();
    beginFrame();
    screenOverlay.sync(0, clock);
    screenOverlay.draw(clock);

    const PictureBox box = pictureBox(frame.width, frame.height);
    for (const auto& [x, y] : {std::pair{box.x, box.y}, std::pair{box.x + box.width - 1, box.y},
                               std::pair{box.x, box.y + box.height - 1},
                               std::pair{box.x + box.width - 1, box.y + box.height - 1}})
        EXPECT_TRUE(ColourNear(pixelAtBottomUp(x, y), 255, 255, 255)) << x << "," << y;
    for (int bar = 0; bar < 2; ++bar)
        EXPECT_TRUE(ColourNear(pixelAtBottomUp(frame.barX[bar], frame.barY[bar]), 0, 0, 0)) << bar;
}

// Line widths are given in the show's pixels: they grow and shrink with the
// picture.
TEST_P(DisplayModeBars, LinesKeepTheirWeightInThePicture)
{
    const BoxedFrame frame = GetParam();
    drawPictureInFrame(frame.width, frame.height);
    setLineWidth(3.0f);
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 3.0f * float(pictureBox(frame.width, frame.height).height) / showHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DisplayModeBars,
    ::testing::Values(
        // Pillarbox: a 667 x 500 picture from x = 66.
        BoxedFrame{800, 500, {65, 733}, {250, 250}},
        // Letterbox: a 700 x 525 picture from y = 37.
        BoxedFrame{700, 600, {350, 350}, {36, 562}}),
    [](const ::testing::TestParamInfo<BoxedFrame>& frame) {
        return "frame_" + std::to_string(frame.param.width) + "x" +
               std::to_string(frame.param.height);
    });

}  // namespace
