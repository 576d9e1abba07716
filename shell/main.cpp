// Program entry of demo_windowed and demo_fullscreen; the build picks the
// video mode through DEMO_FULLSCREEN.
#include "shell/Player.h"

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;
#if DEMO_FULLSCREEN
    return runPlayer(fullscreenVideoFlags);
#else
    return runPlayer(windowedVideoFlags);
#endif
}
