#include "shell/ShowSeek.h"

#include <GL/gl.h>

#include <vector>

#include "base/FileWatch.h"
#include "base/FrameClock.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "shell/Player.h"

void readShowTimeline(ShowTimeline& timeline, int fps)
{
    const ShowTimeline earlier = std::move(timeline);
    timeline = ShowTimeline();
    if (musicPlayer.playsSong())
        timeline.readModuleAgain(musicPlayer.songPath, earlier);
    timeline.plan(fps, demoSequence.orderLength());
}

bool readShowAfresh(ShowTimeline& timeline, int fps)
{
    musicPlayer.sound.setHeld(true);
    releaseShow();
    showFiles.startRecording();
    loadShowFiles();
    showFiles.stopRecording();
    readShowTimeline(timeline, fps);
    musicPlayer.stopSyncCallback();
    // Nothing the show read before has a value to hand on.
    std::vector<uint8_t> earlierValues;
    musicPlayer.takeSyncValues(earlierValues);
    frameClock.startAt(0.0);
    frameClock.tickAt(0.0);
    openShow();
    return demoSequence.lastGlobalsRead != DemoSequence::GlobalsRead::CannotOpen;
}

void queueFrameValues(int64_t frame, int fps, TimelineCursor& cursor)
{
    cursor.queueArrivedBy(moduleFramesBefore(frame + 1, fps), musicPlayer);
}

int64_t fastForward(int64_t target, int fps, TimelineCursor& cursor)
{
    // GL state outlives the frame that sets it (a fog's colour becomes the
    // frame clear colour for the rest of the show), so every frame before
    // the target makes its GL state calls as when it is shown, with nothing
    // rasterised (an empty scissor box) and the costly meshes and model
    // vertices left out (clock.shown is false): the state is the shown run's.
    GLint scissorBox[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    const GLboolean scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    // Where GL has it (3.0 on), primitives are dropped before rasterising
    // at all, which spares the driver setting up what the box would drop.
    glEnable(GL_RASTERIZER_DISCARD);
    frameClock.shown = false;
    int64_t frame = 0;
    while (frame < target && !quitRequested) {
        queueFrameValues(frame, fps, cursor);
        drawFrameContents();
        ++frame;
        frameClock.tickAt(double(frame) / fps);
    }
    frameClock.shown = true;
    glDisable(GL_RASTERIZER_DISCARD);
    if (!scissorTest)
        glDisable(GL_SCISSOR_TEST);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    return frame;
}
