#include "shell/ShowSeek.h"

#include <GL/gl.h>

#include "assets/Material.h"
#include "base/FileWatch.h"
#include "base/FrameClock.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"
#include "shell/Player.h"

void readShowTimeline(ShowTimeline& timeline, int fps)
{
    const ShowTimeline earlier = std::move(timeline);
    timeline = ShowTimeline();
    if (musicPlayer.playing && musicPlayer.song)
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
    frameClock.startAt(0.0);
    frameClock.tickAt(0.0);
    openShow();
    return demoSequence.lastGlobalsRead != DemoSequence::GlobalsRead::CannotOpen;
}

void queueFrameValues(int64_t frame, int fps, TimelineCursor& cursor)
{
    cursor.queueArrivedBy(audioFramesBefore(frame + 1, fps), musicPlayer);
}

int64_t fastForward(int64_t target, int fps, TimelineCursor& cursor)
{
    // GL state outlives the frame that sets it (a fog's colour becomes the
    // frame clear colour for the rest of the show), so every frame before
    // the target makes its GL calls as when it is shown, into an empty
    // scissor box: nothing is rasterised, and the state is the shown run's.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    frameClock.shown = false;
    int64_t frame = 0;
    while (frame < target && !quitRequested) {
        queueFrameValues(frame, fps, cursor);
        drawFrameContents();
        ++frame;
        frameClock.tickAt(double(frame) / fps);
    }
    frameClock.shown = true;
    glDisable(GL_SCISSOR_TEST);
    return frame;
}
