#include "shell/ShowSeek.h"

#include "base/FrameClock.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "shell/Player.h"

void readShowTimeline(ShowTimeline& timeline, int fps)
{
    timeline = ShowTimeline();
    if (musicPlayer.playing && musicPlayer.song)
        timeline.readModule(musicPlayer.songPath);
    timeline.plan(fps, demoSequence.orderLength());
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
