#include "shell/ShowSeek.h"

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
    int64_t frame = 0;
    while (frame < target && !quitRequested) {
        queueFrameValues(frame, fps, cursor);
        demoSequence.handleQueuedSyncValues(musicPlayer, frameClock);
        if (!demoSequence.frameStep(frameClock, DemoSequence::Drawing::Off))
            quitRequested = true;
        ++frame;
        frameClock.tickAt(double(frame) / fps);
    }
    return frame;
}
