#include <SDL.h>

#include <cstdio>
#include <string>

#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"
#include "support/GlWindow.h"
#include "support/ShowFolder.h"

namespace {

// Scratch scripts that build objects of every kind, aim at each other, scale
// through their actions' vectors and select across reloads; each one leaves
// references that the next reload must drop.
const char* const scratchScripts[] = {
    "new cube box\nload clouds\nlookat knot\nscale 1 1 1\nscalespeed 0.5 0.5 0.5\nmaxscale 2 2 2\n"
    "  new torusknot knot\n  load chrome\n  end new\nend new\n"
    "on load\nselect Camera\nposition 0 0 200\nlookat box\n"
    "on sync 1\nselect knot\nsync 1\nscale 2 2 2\nlookat box\n"
    "on sync 2\nselect box\nsync 3\nlookat knot\n",

    "new vball ball\nend new\nnew chessfloor floor\nload chess\nend new\n"
    "new text words\nload hello.there,0,0,1,1,1\nend new\n"
    "on load\nselect Camera\nlookat ball\nscale 1 1 1\n"
    "on sync 1\nselect ball\nsync 1\nselect floor\nsync 0\nlookat ball\n"
    "on sync 2\nselect words\nsync 0\nscale 0.5 0.5 0.5\n",

    "end new\nnew symbols column\nload ring,cross\nend new\n"
    "new stdmodel model\nload data\\missing.md3,chrome\nend new\n"
    "on load\nselect column\non sync 1\nscale 1 1 1\nlookat column\n"
    "on sync 2\nselect Camera\nlookat nobody\n",
};

class LiveReload : public GlTest {
protected:
    void TearDown() override
    {
        demoSequence.clearScenes();
        setFixedGlState();
    }
};

// F2 a thousand times through the real key path while sync values arrive
// through the music's queue every frame: under AddressSanitizer any use of
// storage a reload freed fails the test.
TEST_F(LiveReload, AThousandReloadsWhileSyncValuesArrive)
{
    ShowFolder show;
    show.script("scene.ksc", scratchScripts[0]);
    ASSERT_EQ(show.loadGlobals(demoSequence, "new scene scene.ksc main\nscenes main\n"), 0);
    ASSERT_NE(demoSequence.current, nullptr);
    WorkingDirectory inShow(show.dir.path());
    QuietStdout quiet;

    SDL_Event f2{};
    f2.type = SDL_KEYDOWN;
    f2.key.keysym.sym = SDLK_F2;
    constexpr int reloads = 1000;
    for (int round = 0; round < reloads; ++round) {
        show.script("tmpscene.ksc", scratchScripts[round % 3]);
        eventFilter(&f2);
        musicPlayer.queueSyncValue(1 + round % 2);
        musicPlayer.queueSyncValue(7);
        ASSERT_TRUE(drawFrame()) << "round " << round;
    }
    EXPECT_NE(demoSequence.current->root.rootCamera->firstChild, nullptr);
}

}  // namespace
