// Seeks in one run, as the authoring player makes them: each reads the show
// afresh and steps it to its frame, so a seek lands on the same picture
// however many seeks came before.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "sequence/ShowTimeline.h"
#include "shell/Player.h"
#include "support/GlWindow.h"
#include "support/TestFiles.h"

namespace {

constexpr int fps = seekFramesPerSecond;

class SeekInOneRun : public GlTest {
protected:
    void TearDown() override
    {
        releaseShow();
        musicPlayer.sound.setCallerRendered(false);
        musicPlayer.sound.setHeld(false);
    }

    std::vector<Pixel> seekAndDraw(int64_t frame)
    {
        readShowAfresh(timeline, fps);
        TimelineCursor cursor(timeline);
        while (glGetError() != GL_NO_ERROR) {
        }
        const FastForward reached = fastForward(frame, fps, cursor);
        EXPECT_EQ(reached.frames, frame);
        EXPECT_FALSE(reached.showEnded);
        // The stepping's own switches (the empty scissor box, dropping
        // primitives) are all known to this GL and all switched back.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_RASTERIZER_DISCARD));
        queueFrameValues(frame, fps, cursor);
        EXPECT_TRUE(drawFrameContents());
        return readFrame();
    }

    ShowTimeline timeline;
};

// Frame 3500 (116.7 s) is in the vector ball scene, whose waves run on
// clocks all balls share; frame 2900 is in the knot scene.
TEST_F(SeekInOneRun, LandsOnTheSamePictureAfterOtherSeeks)
{
    WorkingDirectory show(SHOW_DIR);
    musicPlayer.sound.setCallerRendered(true);
    const std::vector<Pixel> first = seekAndDraw(3500);
    seekAndDraw(2900);
    EXPECT_TRUE(samePixels(seekAndDraw(3500), first));
}

}  // namespace
