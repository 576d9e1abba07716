// Globals files of any bytes; scene lines may name the file itself. Scenes
// load their textures and fonts into the player's GL context (run under an X
// display, e.g. xvfb-run).
#include "FuzzInput.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "shell/Player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    openWindowForDrawing();
    DemoSequence sequence;
    sequence.loadGlobals(writeFuzzInput(data, size, "globals.ksc"));
    // What the player's shutdown does: without it every input's module
    // would stay loaded.
    musicPlayer.release();
    return 0;
}
