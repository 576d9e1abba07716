// Materials files of any bytes, read with the textures they name uploaded
// into the player's own GL context (run under an X display, e.g. xvfb-run).
#include "FuzzInput.h"
#include "assets/Material.h"
#include "shell/Player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    openWindowForDrawing();
    Material head;
    readMaterials(head, writeFuzzInput(data, size, "materials.ksc"));
    return 0;
}
