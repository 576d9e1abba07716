/*
 * Checks which scene each frame shows and how key events and queued sync values reach it. The
 * first fixture steps a sequence of its own, loaded from small scripts, and judges each frame by
 * one pixel and by how often each scene's quad was updated. The second drives the global sequence,
 * sending key events through the event filter and drawing through drawFrame. Requests are only
 * flags or queue entries until a frame is stepped, so the tests make the request first, then step,
 * then look.
 */
#include <GL/gl.h>

#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"
#include "support/GlWindow.h"
#include "support/ShowFolder.h"
#include "support/TestObjects.h"

namespace {

// Scenes "a", "b" and "c", each with a camera ten units back and a quad of
// its own colour at the origin, shown in the order given.
class SequenceFrameTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // The scripts must be on disk before load() writes the globals that name them.
        for (const char* name : {"a", "b", "c"})
            show.script(std::string(name) + ".ksc", "on load\nselect Camera\nposition 0 0 10\n");
    }
    // The scripts' "select Camera" can leave this global pointing into a scene of this fixture, so
    // it is cleared before the members are destroyed.
    void TearDown() override { actionTarget = nullptr; }
    void load(const std::string& order)
    {
        show.loadGlobals(sequence, "new scene a.ksc a\nnew scene b.ksc b\nnew scene c.ksc c\n"
                                   "scenes " + order + "\n");
        // The scene list runs in the order of declaration, not of showing, so a is red, b green
        // and c blue whatever the order says: "b a" starts with green.
        const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        int i = 0;
        for (Scene* scene = sequence.headScene.next; scene; scene = scene->next, ++i) {
            quads[i] = new ColourQuad(colours[i][0], colours[i][1], colours[i][2]);
            scene->root.addObject(quads[i]);
        }
    }
    Pixel stepAndLook()
    {
        beginFrame();
        // frameStep returns false once the show has ended, hence the negation.
        showEnded = !sequence.frameStep(clock);
        return pixelAt(400, 300);
    }

    ShowFolder show;
    DemoSequence sequence;
    bool showEnded = false;  // what the latest frame step reported
    ColourQuad* quads[3] = {};
};

TEST_F(SequenceFrameTest, AdvancingSwitchesOnAFrameThatDrawsNoScene)
{
    load("b a");
    EXPECT_TRUE(ColourNear(stepAndLook(), 0, 255, 0));

    sequence.requestAdvance();
    sequence.requestAdvance();  // a flag: two requests make one advance
    // The switching frame leaves the background colour, and the new scene is already current but
    // not yet updated. Its red quad appears one step later.
    EXPECT_TRUE(ColourNear(stepAndLook(), 179, 0, 128));
    EXPECT_EQ(sequence.current, sequence.headScene.next);
    EXPECT_EQ(quads[0]->updates, 0);
    EXPECT_TRUE(ColourNear(stepAndLook(), 255, 0, 0));
    EXPECT_FALSE(showEnded);

    // An advance at the last scene ends the show; the scene stays current.
    sequence.requestAdvance();
    stepAndLook();
    EXPECT_TRUE(showEnded);
    EXPECT_EQ(sequence.current, sequence.headScene.next);
}

TEST_F(SequenceFrameTest, AScenesSecondTurnContinuesWhereItStopped)
{
    load("a b a");
    stepAndLook();
    stepAndLook();
    sequence.requestAdvance();
    stepAndLook();
    stepAndLook();
    sequence.requestAdvance();
    stepAndLook();
    // Two steps updated a's quad twice; the frames that switch to b and back to a add nothing. The
    // next step makes it 3, so the count goes on rather than restarting.
    EXPECT_EQ(quads[0]->updates, 2);
    stepAndLook();
    EXPECT_EQ(quads[0]->updates, 3);
    EXPECT_EQ(quads[1]->updates, 1);
    EXPECT_EQ(quads[2]->updates, 0);
}

TEST_F(SequenceFrameTest, WithoutAnOrderNothingIsDrawnAndAnAdvanceQuits)
{
    load("");
    EXPECT_EQ(sequence.current, nullptr);
    EXPECT_TRUE(ColourNear(stepAndLook(), 179, 0, 128));
    sequence.requestAdvance();
    stepAndLook();
    EXPECT_TRUE(showEnded);
}

// The frame loop with the global sequence: keys go through the event filter.
class FrameLoopTest : public GlTest {
protected:
    void TearDown() override
    {
        // The sequence is global and would otherwise keep pointing at this fixture's scene after
        // it is destroyed. The flags are reset so that no request carries over into a later test.
        demoSequence.current = nullptr;
        demoSequence.advanceRequested = false;
        quitRequested = false;
        actionTarget = nullptr;
    }
    static SDL_Event keyDown(SDLKey key)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        return event;
    }
    Pixel drawAndLook()
    {
        drawFrame();
        return pixelAt(400, 300);
    }

    ShowFolder show;
    Scene scene;
};

TEST_F(FrameLoopTest, KeysActOnTheCurrentSceneAtOnce)
{
    auto* quad = new ColourQuad(1, 1, 1);
    scene.root.addObject(quad);
    // Key 1 runs list 0 and key 9 runs list 8. Each list selects the quad first, because the sync
    // action goes to the selected object, and passes its own number, which lastSync then shows.
    for (int n = 0; n <= 8; ++n) {
        SceneAction select;
        select.opcode = ActionOp::Select;
        select.target = quad;
        SceneAction sync;
        sync.opcode = ActionOp::Sync;
        sync.values[0] = float(n);
        scene.onSync[n].appendAction(std::move(select));
        scene.onSync[n].appendAction(std::move(sync));
    }
    demoSequence.current = &scene;

    const SDLKey keys[] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_5,
                           SDLK_6, SDLK_7, SDLK_8, SDLK_9};
    for (int n = 0; n < 9; ++n) {
        SDL_Event event = keyDown(keys[n]);
        EXPECT_EQ(eventFilter(&event), 1);
        EXPECT_EQ(quad->lastSync, n);
    }

    SDL_Event other = keyDown(SDLK_a);
    SDL_Event ret = keyDown(SDLK_RETURN);
    EXPECT_EQ(eventFilter(&other), 1);
    EXPECT_FALSE(demoSequence.advanceRequested);
    EXPECT_EQ(eventFilter(&ret), 1);
    EXPECT_TRUE(demoSequence.advanceRequested);
}

TEST_F(FrameLoopTest, EscapeAndCloseRequestsQuit)
{
    SDL_Event escape = keyDown(SDLK_ESCAPE);
    EXPECT_EQ(eventFilter(&escape), 1);
    EXPECT_TRUE(quitRequested);
    // Cleared so that the close event has to set it again by itself.
    quitRequested = false;
    SDL_Event close{};
    close.type = SDL_QUIT;
    EXPECT_EQ(eventFilter(&close), 1);
    EXPECT_TRUE(quitRequested);
}

TEST_F(FrameLoopTest, F2ReloadsTheScratchScriptAndTheSameFrameShowsIt)
{
    show.script("tmpscene.ksc", "on load\nselect Camera\nposition 0 0 -10\n");
    scene.activate();
    scene.root.addObject(new ColourQuad(0, 1, 0));
    demoSequence.current = &scene;

    // The reload looks for tmpscene.ksc in the working directory.
    WorkingDirectory inside(show.dir.path());
    scene.root.rootCamera->position = {0, 0, 10};
    EXPECT_TRUE(ColourNear(drawAndLook(), 0, 255, 0));

    SDL_Event f2 = keyDown(SDLK_F2);
    eventFilter(&f2);
    EXPECT_EQ(scene.root.rootCamera->firstChild, nullptr);
    // The camera was put at 10 by hand, so -10 shows that the new "on load" list ran within the
    // event filter, before any frame was drawn.
    EXPECT_FLOAT_EQ(scene.root.rootCamera->position.z, -10.0f);
    EXPECT_TRUE(ColourNear(drawAndLook(), 179, 0, 128));
}

TEST_F(FrameLoopTest, QueuedSyncValuesRunBeforeTheFrameStep)
{
    auto* quad = new ColourQuad(1, 1, 1);
    scene.root.addObject(quad);
    SceneAction select;
    select.opcode = ActionOp::Select;
    select.target = quad;
    SceneAction hide;
    hide.opcode = ActionOp::Visible;
    hide.flag = false;
    scene.onSync[42].appendAction(std::move(select));
    scene.onSync[42].appendAction(std::move(hide));
    scene.root.rootCamera->position = {0, 0, 10};
    demoSequence.current = &scene;

    // 42 + 256 is 298, whose low 8 bits are 42 again, so list 42 runs. It hides the quad before
    // the scene is drawn; run after the step, it would leave the quad white in this frame.
    musicPlayer.queueSyncValue(42 + 256);  // only the low 8 bits count
    EXPECT_TRUE(ColourNear(drawAndLook(), 179, 0, 128));
    EXPECT_FALSE(quad->visible);
}

}  // namespace
