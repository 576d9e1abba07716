/*
 * Draws the setup screen into a real GL window and judges it by the pixels read back. A test
 * passes keys to drawAfter, which moves the fixture's screen on, draws it into a cleared frame and
 * stores the result in frame; the counting helpers then look at parts of that frame located with
 * setupRowBox. Text cannot be read back, so its presence is shown by counting pixels of the
 * expected colour. The screen lasts for a whole test, so the keys of successive drawAfter calls
 * add up.
 */
#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/DisplayModes.h"
#include "shell/PlayerOptions.h"
#include "shell/SetupScreen.h"
#include "support/GlWindow.h"

namespace {

class SetupScreenDraw : public GlTest {
protected:
    // Runs while the window, opened once for the suite, still exists.
    void TearDown() override { drawing.release(); }

    // Draws the screen after `keys` and reads the frame back.
    void drawAfter(const std::vector<SDLKey>& keys)
    {
        for (SDLKey key : keys)
            screen.pressKey(key);
        // Clearing first means that pixels of an earlier drawAfter in the same test cannot be
        // counted again.
        beginFrame();
        drawing.draw(screen);
        frame = readFrame();
    }
    // Rows are stored from the top, 800 pixels each: (4, 4) is element 3204. The frame is empty
    // until drawAfter has run, and x and y must lie inside 800 x 600.
    Pixel at(int x, int y) const { return frame[size_t(y) * 800 + size_t(x)]; }
    // Pixels of the box from `left` to `right` (in pixels from the row box's
    // left edge) in row `row` that `wanted` picks.
    template <typename Wanted>
    int countInRow(int row, int left, int right, Wanted wanted) const
    {
        const SetupRowBox box = setupRowBox(row);
        int count = 0;
        // Right and bottom are exclusive. The x < 800 limit matters because the frame is one flat
        // array: x = 800 would read the first pixel of the next row.
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left + left; x < box.left + right && x < 800; ++x)
                count += wanted(at(x, y)) ? 1 : 0;
        return count;
    }
    // A corner of a row's band, away from its text.
    Pixel bandOf(int row) const { return at(setupRowBox(row).left + 4, setupRowBox(row).top + 4); }

    SetupScreen screen{PlayerOptions{}, {{1920, 1080}, {1280, 720}, {800, 600}}, {1920, 1080}};
    SetupScreenDrawing drawing;
    std::vector<Pixel> frame;
};

// The limit of 230 keeps out the light grey values at about 204, and the blue test keeps out the
// yellow ones.
bool isWhite(Pixel pixel)
{
    return pixel.r > 230 && pixel.g > 230 && pixel.b > 230;
}

// The chosen row's value is yellow, the others' light grey.
bool isChosenValue(Pixel pixel)
{
    return pixel.r > 230 && pixel.g > 190 && pixel.b < 100;
}

// Accepts 201 to 207 in each channel, so glyph pixels blended further towards the band behind them
// are not counted.
bool isOtherValue(Pixel pixel)
{
    return std::abs(pixel.r - 204) <= 3 && std::abs(pixel.g - 204) <= 3 &&
           std::abs(pixel.b - 204) <= 3;
}

bool samePixel(Pixel a, Pixel b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The name columns end where the value columns begin; as the right edge is exclusive, column 280
// belongs to the values alone.
constexpr int nameColumns[2] = {0, 280};     // from a row box's left edge
constexpr int valueColumns[2] = {280, 720};

TEST_F(SetupScreenDraw, TheChosenRowIsLit)
{
    // The selection carries over between passes, so the first pass presses nothing and each later
    // one presses Down once. The assertion on selectedRow stops the test before a wrong row is
    // measured.
    for (int chosen = 0; chosen < SetupScreen::rowCount; ++chosen) {
        SCOPED_TRACE(chosen);
        drawAfter(chosen == 0 ? std::vector<SDLKey>{} : std::vector<SDLKey>{SDLK_DOWN});
        ASSERT_EQ(screen.selectedRow(), chosen);
        const Pixel lit = bandOf(chosen);
        // Row 0 serves as the unlit sample, except when it is the chosen one; then row 1 does.
        const Pixel unlit = bandOf(chosen == 0 ? 1 : 0);
        EXPECT_FALSE(ColourNear(lit, unlit.r, unlit.g, unlit.b, 40));
        // The channels are bytes but the sum is an int, so a red of 220 gives 280 and does not
        // wrap.
        EXPECT_GT(lit.b, lit.r + 60) << "a blue band";
        for (int row = 0; row < SetupScreen::rowCount; ++row)
            if (row != chosen) {
                EXPECT_TRUE(ColourNear(bandOf(row), unlit.r, unlit.g, unlit.b, 1)) << row;
            }
        // Between the bands and around them, the screen's background.
        const Pixel background = at(4, 4);
        EXPECT_FALSE(ColourNear(background, unlit.r, unlit.g, unlit.b, 5));
        EXPECT_TRUE(ColourNear(at(400, setupRowBox(0).bottom + 2), background.r, background.g,
                               background.b, 1));
        EXPECT_GT(countInRow(chosen, valueColumns[0], valueColumns[1], isChosenValue), 0);
        // No grey may remain in the chosen row: its value changes colour rather than being drawn
        // over a grey one.
        EXPECT_EQ(countInRow(chosen, valueColumns[0], valueColumns[1], isOtherValue), 0);
    }
}

TEST_F(SetupScreenDraw, EveryRowShowsItsNameAndValue)
{
    // Without keys the selection stays on row 0, which is why that row is checked for yellow and
    // the others for grey.
    drawAfter({});
    for (int row = 0; row < SetupScreen::rowCount; ++row) {
        SCOPED_TRACE(SetupScreen::rowName(row));
        EXPECT_GT(countInRow(row, nameColumns[0], nameColumns[1], isWhite), 100);
        const auto valueColour = row == 0 ? isChosenValue : isOtherValue;
        EXPECT_GT(countInRow(row, valueColumns[0], valueColumns[1], valueColour), 30);
    }
    // The title above the rows, the keys below them.
    int title = 0, keys = 0;
    for (int y = 0; y < setupRowBox(0).top; ++y)
        for (int x = 0; x < 800; ++x)
            title += isWhite(at(x, y)) ? 1 : 0;
    // Counts by blue alone, so tinted text passes as well as white.
    for (int y = setupRowBox(SetupScreen::rowCount - 1).bottom; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            keys += at(x, y).b > 150 ? 1 : 0;
    EXPECT_GT(title, 200);
    EXPECT_GT(keys, 200);
}

// A changed value is drawn anew, and only the value.
TEST_F(SetupScreenDraw, AChangedValueIsDrawn)
{
    // The row is selected before the first picture is taken, so moving the lit band is not part of
    // the difference measured below.
    drawAfter({SDLK_DOWN});
    // A copy, as the next drawAfter replaces the frame.
    const std::vector<Pixel> before = frame;
    drawAfter({SDLK_RIGHT});
    ASSERT_EQ(screen.rowValue(SetupScreen::shownInRow), "full screen");
    const SetupRowBox box = setupRowBox(SetupScreen::shownInRow);
    int changedValue = 0, changedElsewhere = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const size_t at = size_t(y) * 800 + size_t(x);
            const bool changed = !samePixel(frame[at], before[at]);
            // There is no limit on the right: a change anywhere from the value column to the
            // window's edge, within the row's height, counts as the value's.
            const bool inValue = y >= box.top && y < box.bottom && x >= box.left + valueColumns[0];
            (inValue ? changedValue : changedElsewhere) += changed ? 1 : 0;
        }
    EXPECT_GT(changedValue, 100);
    EXPECT_EQ(changedElsewhere, 0);
}

// The longest values stay inside their band, drawn smaller when they must.
TEST_F(SetupScreenDraw, LongValuesStayInTheirBand)
{
    // Replaces the screen but keeps the drawing object, with a size of five digits a side to make
    // the value text long.
    screen = SetupScreen(PlayerOptions{}, {{16384, 16384}}, {16384, 16384});
    drawAfter({SDLK_RIGHT});
    ASSERT_EQ(screen.rowValue(SetupScreen::modeRow), "desktop (16384x16384)");
    const SetupRowBox box = setupRowBox(SetupScreen::modeRow);
    EXPECT_GT(countInRow(SetupScreen::modeRow, valueColumns[0], valueColumns[1], isChosenValue),
              30);
    // Looks from the band's right edge to the window's edge. The assertion ends the test at the
    // first stray pixel instead of reporting each one.
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.right; x < 800; ++x)
            ASSERT_FALSE(isChosenValue(at(x, y))) << x << ", " << y;
}

// The player's GL state is as it was: the screen leaves nothing behind.
TEST_F(SetupScreenDraw, LeavesTheGlStateAsItFoundIt)
{
    GLfloat clearBefore[4], clearAfter[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearBefore);
    const GLboolean depthBefore = glIsEnabled(GL_DEPTH_TEST);
    GLint matrixModeBefore = 0, matrixModeAfter = 0;
    // SetUp has already called beginFrame, which selects the model-view matrix, so the beginFrame
    // inside drawAfter does not alter this mode and a difference comes from the screen's drawing.
    glGetIntegerv(GL_MATRIX_MODE, &matrixModeBefore);
    drawAfter({});
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearAfter);
    glGetIntegerv(GL_MATRIX_MODE, &matrixModeAfter);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(clearAfter[i], clearBefore[i]);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), depthBefore);
    EXPECT_EQ(matrixModeAfter, matrixModeBefore);
    // SetUp emptied GL's error queue, so an error found here was raised after that.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
