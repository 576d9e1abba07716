#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "assets/HudFont.h"
#include "sequence/ShowRun.h"
#include "sequence/ShowTimeline.h"
#include "shell/AuthorDisplay.h"
#include "shell/Player.h"
#include "support/GlWindow.h"
#include "support/TestFiles.h"

namespace {

// The "basic" module of tools/make_xm.py: Z01, Z07, Z1B, ZFF, then a Z00 on
// its last row, about 1.9 s in all.
class AuthorDisplayGl : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        const std::string module = folder.path() + "/basic.xm";
        const std::string command = "python3 '" TOOLS_DIR "/make_xm.py' basic '" + module + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_EQ(timeline.readModule(module), ShowTimeline::ModuleRead::Read);
        timeline.plan(30, 2);
        strip = timelineStrip(800, 600, timeline);
    }
    void TearDown() override { display.release(); }

    void drawAt(double seconds)
    {
        beginFrame();
        status.showSeconds = seconds;
        display.draw(status, timeline, words);
    }

    TempDir folder;
    ShowTimeline timeline;
    TimelineStrip strip;
    AuthorStatus status;
    AuthorDisplay display;
    const SyncWords words{{"intro", "outro"}};
};

bool isCursor(Pixel pixel)
{
    return ColourNear(pixel, 255, 255, 51, 2);
}


TEST_F(AuthorDisplayGl, CursorStandsAtTheShowTime)
{
    ASSERT_NEAR(strip.spanSeconds, timeline.lengthSeconds(), 1e-9);
    ASSERT_GT(strip.spanSeconds, 1.5);
    const double length = strip.spanSeconds;
    // Times before the start, past the end or no number at all pin it to an end.
    const struct {
        double seconds;
        double fraction;  // of the strip's width
    } cases[] = {{0.5, 0.5 / length}, {1.5, 1.5 / length}, {-5.0, 0.0}, {1e300, 1.0},
                 {std::nan(""), 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        drawAt(c.seconds);
        const double expected = strip.left + c.fraction * (strip.right - strip.left);
        std::vector<int> columns;
        for (int x = 0; x < 800; ++x)
            if (isCursor(pixelAt(x, strip.top + 2)))
                columns.push_back(x);
        ASSERT_FALSE(columns.empty());
        EXPECT_LE(columns.back() - columns.front(), 3);
        EXPECT_NEAR((columns.front() + columns.back()) / 2.0, expected, 1.0);
        EXPECT_NEAR(strip.secondsAtX(int(std::lround(expected))), std::min(c.fraction * length, length),
                    length / (strip.right - strip.left));
    }
}

// The band of the first scene ends at the step that makes the Z00's move.
TEST_F(AuthorDisplayGl, BandsChangeAtTheSceneChange)
{
    int64_t moveStep = -1;
    for (const ShowTimeline::Entry& entry : timeline.entries())
        if (entry.move == ShowTimeline::SceneMove::ToNext)
            moveStep = entry.step;
    ASSERT_GE(moveStep, 0);
    drawAt(0.5);
    const int boundary = strip.xOfSeconds(timeline.secondsOfStep(moveStep));
    const int y = strip.bandBottom - 2;  // below the values' ticks
    const Pixel first = pixelAt(strip.left + 40, y);
    const Pixel second = pixelAt(strip.right - 3, y);
    EXPECT_FALSE(ColourNear(first, second.r, second.g, second.b, 10));
    EXPECT_TRUE(ColourNear(pixelAt(boundary - 3, y), first.r, first.g, first.b, 1));
    EXPECT_TRUE(ColourNear(pixelAt(boundary + 3, y), second.r, second.g, second.b, 1));
    // The Z00's tick crosses the bands at the boundary, in its own colour.
    EXPECT_FALSE(ColourNear(pixelAt(boundary, y), first.r, first.g, first.b, 10));
    EXPECT_FALSE(ColourNear(pixelAt(boundary, y), second.r, second.g, second.b, 10));
}

// The block starts with the time: "00:01.25", whose first glyph's top row
// of dots is .###. at two pixels a dot.
TEST_F(AuthorDisplayGl, StatusTextInTheTopLeftCorner)
{
    drawAt(1.25);
    const int left = 14, top = 14;  // margin and padding
    auto white = [&](int dotX, int dotY) {
        return ColourNear(pixelAt(left + 2 * dotX, top + 2 * dotY), 255, 255, 255, 2);
    };
    EXPECT_FALSE(white(0, 0));
    EXPECT_TRUE(white(1, 0));
    EXPECT_TRUE(white(3, 0));
    EXPECT_FALSE(white(4, 0));
    EXPECT_TRUE(white(0, 1));  // the 0's sides
    EXPECT_TRUE(white(4, 1));
    // The block's backing darkens the picture around the text.
    const Pixel backing = pixelAt(left - 3, top - 3);
    EXPECT_TRUE(ColourNear(backing, 71, 0, 51, 3));
}

struct GlStateCase {
    const char* name;
    bool blend;
    bool texture;
};

std::ostream& operator<<(std::ostream& out, const GlStateCase& c)
{
    return out << c.name;
}

struct GlStateSnapshot {
    GLboolean capabilities[7];
    GLint blendSource, blendDestination, matrixMode, boundTexture;
    GLfloat colour[4], modelView[16], projection[16];
    GLboolean depthWrites;

    static GlStateSnapshot take()
    {
        GlStateSnapshot s{};
        const GLenum names[7] = {GL_DEPTH_TEST, GL_BLEND,     GL_TEXTURE_2D, GL_CULL_FACE,
                                 GL_LIGHTING,   GL_FOG, GL_ALPHA_TEST};
        for (int i = 0; i < 7; ++i)
            s.capabilities[i] = glIsEnabled(names[i]);
        glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
        glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrites);
        return s;
    }
};

class AuthorDisplayState : public AuthorDisplayGl,
                           public ::testing::WithParamInterface<GlStateCase> {};

// After the screen overlay blending and texturing are off; a caller may also
// draw with the player's fixed state. Either way the frame goes on as before.
TEST_P(AuthorDisplayState, LeavesTheGlStateAsItFoundIt)
{
    beginFrame();
    GetParam().blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    GetParam().texture ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glTranslatef(1.0f, 2.0f, 3.0f);
    const GlStateSnapshot before = GlStateSnapshot::take();
    status.looping = true;
    status.loopStart = 0.2;
    status.loopEnd = 0.9;
    status.lastSyncs = {"0.00 s  Z01: white flash; on sync 1 of \"intro\""};
    status.messages = {"data\\missing.png: cannot be read"};
    display.draw(status, timeline, words);
    const GlStateSnapshot after = GlStateSnapshot::take();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(after.capabilities[i], before.capabilities[i]) << "capability " << i;
    EXPECT_EQ(after.blendSource, before.blendSource);
    EXPECT_EQ(after.blendDestination, before.blendDestination);
    EXPECT_EQ(after.matrixMode, GLint(GL_MODELVIEW));
    EXPECT_EQ(after.boundTexture, before.boundTexture);
    EXPECT_EQ(after.depthWrites, before.depthWrites);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.colour[i], before.colour[i]);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(after.modelView[i], before.modelView[i]);
        EXPECT_EQ(after.projection[i], before.projection[i]);
    }
    setFixedGlState();
}

INSTANTIATE_TEST_SUITE_P(Callers, AuthorDisplayState, ::testing::Values(
    GlStateCase{"after_the_overlay", false, false},
    GlStateCase{"fixed_state", true, true}),
    [](const ::testing::TestParamInfo<GlStateCase>& tested) { return std::string(tested.param.name); });

class HudFontGl : public GlTest {
protected:
    void TearDown() override { font.release(); }

    // The dots of one glyph drawn at one pixel a dot in the window's corner.
    std::vector<bool> glyphDots(const std::string& text)
    {
        beginFrame();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, 800.0, 600.0, 0.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        font.drawText(0, 0, text, 1, HudColour{1.0f, 1.0f, 1.0f, 1.0f});
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        std::vector<bool> dots;
        for (int y = 0; y < HudFont::glyphHeight; ++y)
            for (int x = 0; x < HudFont::glyphWidth; ++x)
                dots.push_back(ColourNear(pixelAt(x, y), 255, 255, 255, 2));
        return dots;
    }

    HudFont font;
};

// Names and messages may hold any byte: those outside printable ASCII show
// as a question mark instead of reading past the glyph table.
TEST_F(HudFontGl, BytesOutsideAsciiDrawAsQuestionMarks)
{
    const std::vector<bool> question = glyphDots("?");
    EXPECT_NE(question, glyphDots("!"));
    for (const char* text : {"\x01", "\x7f", "\xff", "\n"})
        EXPECT_EQ(glyphDots(text), question) << int(static_cast<unsigned char>(text[0]));
}

TEST(HudFontWidth, CountsCellsAndTheLastGlyph)
{
    EXPECT_EQ(HudFont::textWidth("", 2), 0);
    EXPECT_EQ(HudFont::textWidth("a", 1), 5);
    EXPECT_EQ(HudFont::textWidth("abc", 2), 2 * (6 + 6 + 5));
}

}  // namespace
