#include "base/FrameClock.h"
#include "script/Scene.h"
#include "support/GlWindow.h"
#include "support/SceneScripts.h"
#include "support/TestObjects.h"

namespace {

// Reloading a scene destroys its objects and actions while other objects,
// lists and actionTarget may still refer to them. Run under
// AddressSanitizer, any use of the freed storage fails this test.
class ScriptReloadTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        head.appendScene(other);
        head.appendScene(reloaded);  // activated last, as the current scene is
        clock.delta = 0.01;
    }
    void TearDown() override { actionTarget = nullptr; }
    void drawBoth()
    {
        for (Scene* scene : {other, reloaded}) {
            beginFrame();
            scene->update(clock);
            scene->draw(clock);
        }
    }

    TempDir dir;
    Scene head;
    Scene* other = new Scene;
    Scene* reloaded = new Scene;
};

// Lists without a Select of their own write the reloaded scene's vectors and
// positions into whatever object was selected last, here one of the other scene.
const char* const scripts[] = {
    "on load\n"
    "new camera a\n  new camera a-child\n  end new\nend new\n"
    "new camera b\nlookat a\nscale 1 1 1\nscalespeed 0.1 0.1 0.1\nmaxscale 3 3 3\nend new\n"
    "select Camera\nlookat a\nscale 2 2 2\n"
    "on sync 1\nscale 1.5 1.5 1.5\nlookat b\nscalespeed 1 1 1\nmaxscale 9 9 9\n"
    "on sync 2\nselect a-child\nposition 1 1 1\n",

    "on load\n"
    "new camera c\nend new\n"
    "select Camera\nlookat c\nscale 0.5 0.5 0.5\n"
    "on sync 1\nlookat c\nscale 1 2 3\n",

    "end new\nend new\nnew camera loose\non load\nselect loose\n"
    "on sync 1\nscale 1 1 1\nlookat loose\n",
};

TEST_F(ScriptReloadTest, ManyReloadsNeverTouchFreedStorage)
{
    auto* watcher = new ColourQuad(1, 1, 1);
    watcher->setName("watcher");
    other->root.addObject(watcher);

    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const char* script = scripts[round % 3];
        loadScriptText(*reloaded, dir, script, "tmpscene.ksc");
        drawBoth();

        // Point the other scene's object at this scene's storage.
        actionTarget = watcher;
        reloaded->runSync(1);
        reloaded->runSync(2);
        drawBoth();

        // Let actionTarget point into the reloaded scene for the next reload.
        reloaded->onLoad.runActions();
        drawBoth();
    }
    // The reload must not have cut references into storage that survives.
    loadScriptText(*reloaded, dir, scripts[1], "tmpscene.ksc");
    actionTarget = watcher;
    reloaded->runSync(1);
    EXPECT_NE(watcher->lookAt, nullptr);
    EXPECT_NE(watcher->scale, nullptr);
    EXPECT_NE(reloaded->root.rootCamera->scale, nullptr);
}

TEST_F(ScriptReloadTest, ReferencesIntoTheOldScriptAreDroppedAtOnce)
{
    loadScriptText(*reloaded, dir, scripts[0], "tmpscene.ksc");
    Camera* camera = reloaded->root.rootCamera;
    ASSERT_NE(camera->lookAt, nullptr);
    ASSERT_NE(camera->scale, nullptr);

    // A script whose "on load" sets neither: the old references are gone.
    loadScriptText(*reloaded, dir, "on load\nnew camera d\n", "tmpscene.ksc");
    EXPECT_EQ(camera->lookAt, nullptr);
    EXPECT_EQ(camera->scale, nullptr);
    EXPECT_EQ(actionTarget, reloaded->root.rootCamera->findByName("d"));
    for (int n = 0; n < Scene::syncListCount; ++n)
        EXPECT_TRUE(reloaded->onSync[n].empty());
}

}  // namespace
