// Seeks in one run, as the authoring player makes them: each reads the show
// afresh and steps it to its frame, so a seek lands on the same picture
// however many seeks came before.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "sequence/ShowTimeline.h"
#include "shell/Player.h"
#include "shell/SeekingPlayer.h"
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

    // The picture of the frame after the one the paused player stands at,
    // with the display off. The software GL keeps the back buffer's pixels
    // through the swap.
    std::vector<Pixel> nextFramePicture(SeekingPlayer& player)
    {
        player.handleKey(SDLK_h);
        player.handleKey(SDLK_PERIOD);
        player.runFrame();
        player.handleKey(SDLK_h);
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

// A paused player whose seek key lands ahead of where it stands steps on
// from there, with the scene and the display drawn between the seeks: it
// lands on the same state as a seek that reads the show afresh. The boxes
// (from frame 60) turn by each frame's length; the torus knot (from frame
// 2800) rebuilds its mesh only for a drawn frame.
TEST_F(SeekInOneRun, SeeksThatStepOnLandWhereASeekFromTheStartLands)
{
    WorkingDirectory show(SHOW_DIR);
    QuietStdout quiet;
    musicPlayer.sound.setCallerRendered(true);
    PlayerOptions options;
    options.author = true;
    SeekingPlayer player(options);
    player.open();
    player.handleKey(SDLK_SPACE);
    for (const int64_t from : {60, 2800}) {
        SCOPED_TRACE("from frame " + std::to_string(from));
        player.goTo(double(from) / fps);
        for (int press = 0; press < 3; ++press) {
            player.handleKey(SDLK_RIGHT);
            do
                player.runFrame();
            while (player.isSeeking());
            player.runFrame();
        }
        const int64_t landing = from + 3 * fps;
        ASSERT_DOUBLE_EQ(player.showTime(), double(landing) / fps);
        const std::vector<Pixel> steppedOn = nextFramePicture(player);

        player.goTo(double(landing) / fps);
        EXPECT_TRUE(samePixels(nextFramePicture(player), steppedOn));
    }
    player.close();
}

// --start with a scene's name says it starts in that scene: the frame it
// lands on is the one whose step moves the show there.
TEST_F(SeekInOneRun, StartSaysTheSceneItLandsIn)
{
    const std::vector<std::string> scenes = {"skyfog", "orbit", "tunnel", "flyby", "floor",
                                             "knot", "vball", "symbols", "models", "greetings"};
    WorkingDirectory show(SHOW_DIR);
    QuietStdout quiet;
    musicPlayer.sound.setCallerRendered(true);
    PlayerOptions options;
    SeekingPlayer player(options);
    player.open();
    for (const std::string& scene : scenes) {
        options.start = scene;
        StderrCapture said;
        EXPECT_TRUE(player.startWhereTold()) << scene;
        const std::string message = said.finish();
        EXPECT_NE(message.find("starting at "), std::string::npos) << message;
        EXPECT_NE(message.find(" in scene \"" + scene + "\"\n"), std::string::npos) << message;
    }
    player.close();
}

}  // namespace
