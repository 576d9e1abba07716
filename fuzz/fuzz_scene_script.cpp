// Scene scripts of any bytes: read, run every list, update the tree.
#include "FuzzInput.h"
#include "script/Scene.h"
#include "shell/FrameClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scene scene;
    scene.activate();
    scene.loadScript(writeFuzzInput(data, size, "scene.ksc"));
    for (int n = 0; n < Scene::syncListCount; ++n)
        scene.runSync(n);
    frameClock.delta = 0.02;
    scene.update();
    return 0;
}
