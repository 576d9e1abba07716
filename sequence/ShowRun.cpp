#include "sequence/ShowRun.h"

#include <GL/gl.h>
#include <malloc.h>

#include <vector>

#include "assets/FontTextures.h"
#include "assets/Material.h"
#include "base/FileWatch.h"
#include "base/FrameClock.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"

void setFixedGlState()
{
    glEnable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.7f, 0.0f, 0.5f, 1.0f);
}

void loadShow()
{
    loadShowFiles();
    frameClock.start();
    frameClock.tick();
    openShow();
}

void loadShowFiles()
{
    screenOverlay.init();
    setFixedGlState();
    loadMaterials("data\\materials.ksc");
    demoSequence.loadGlobals("data\\globals.ksc");
}

void openShow()
{
    screenOverlay.sync(3, frameClock);
}

void beginFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
}

bool drawFrameContents()
{
    beginFrame();
    demoSequence.handleQueuedSyncValues(musicPlayer, frameClock);
    const bool goesOn = demoSequence.frameStep(frameClock);
    screenOverlay.draw(frameClock);
    return goesOn;
}

bool drawFrame()
{
    const bool goesOn = drawFrameContents();
    frameClock.tick();
    return goesOn;
}

void releaseShow()
{
    // Once the sound system is closed no sync value can arrive any more.
    musicPlayer.release();
    // Scene objects point into the material library and draw with the font
    // sheets: the scenes go first.
    demoSequence.clearScenes();
    materialLibrary.clear();
    fontTextures.release();
}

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
    openSteppedShow(timeline, fps);
    return demoSequence.lastGlobalsRead != DemoSequence::GlobalsRead::CannotOpen;
}

void openSteppedShow(ShowTimeline& timeline, int fps)
{
    readShowTimeline(timeline, fps);
    musicPlayer.stopSyncCallback();
    // Nothing the show read before has a value to hand on.
    std::vector<uint8_t> earlierValues;
    musicPlayer.takeSyncValues(earlierValues);
    frameClock.startAt(0.0);
    frameClock.tickAt(0.0);
    openShow();
}

void queueFrameValues(int64_t frame, int fps, TimelineCursor& cursor)
{
    cursor.queueArrivedBy(moduleFramesBefore(frame + 1, fps), musicPlayer);
}

bool stepShowFrame(int64_t frame, int fps, TimelineCursor& cursor)
{
    queueFrameValues(frame, fps, cursor);
    const bool goesOn = drawFrameContents();
    frameClock.tickAt(double(frame + 1) / fps);
    return goesOn;
}

void handBackFreedMemory()
{
    glFinish();
    malloc_trim(0);
}

FastForward fastForward(int64_t target, int fps, TimelineCursor& cursor)
{
    const FastForward reached = fastForward(FastForward(), target, fps, cursor, [] { return true; });
    handBackFreedMemory();
    return reached;
}

FastForward fastForward(FastForward from, int64_t target, int fps, TimelineCursor& cursor,
                        const std::function<bool()>& goOn)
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
    FastForward reached = from;
    int64_t sinceLook = 0;
    while (reached.frames < target && !reached.showEnded) {
        if (++sinceLook > framesBetweenLooks) {
            sinceLook = 1;
            // A software GL keeps every command it was given until a flush,
            // and keeps the room it took for them after: without one, a
            // long step left it ever larger.
            glFlush();
            if (!goOn())
                break;
        }
        reached.showEnded = !stepShowFrame(reached.frames++, fps, cursor);
    }
    frameClock.shown = true;
    glDisable(GL_RASTERIZER_DISCARD);
    if (!scissorTest)
        glDisable(GL_SCISSOR_TEST);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    return reached;
}
