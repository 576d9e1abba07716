// Scene scripts of any bytes: read, run every list, update and draw the tree
// in the player's GL context (run under an X display, e.g. xvfb-run).
#include <cstdio>

#include "FuzzInput.h"
#include "base/FrameClock.h"
#include "script/Scene.h"
#include "shell/Player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The echo of "load" lines and the torus knot's debugging lines (half a
    // megabyte a frame) would only slow the fuzzer down.
    static FILE* const silenced = std::freopen("/dev/null", "w", stdout);
    (void)silenced;
    openWindowForDrawing();
    static Scene scene;
    scene.activate();
    scene.loadScript(writeFuzzInput(data, size, "scene.ksc"));
    for (int n = 0; n < Scene::syncListCount; ++n)
        scene.runSync(n);
    FrameClock clock;
    clock.delta = 0.02;
    scene.update(clock);
    scene.draw(clock);
    return 0;
}
