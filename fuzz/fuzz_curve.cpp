// Curve files of any bytes, evaluated along and beyond their range.
#include "FuzzInput.h"
#include "scene/CurvePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Read without keeping: every input is a new file image, and the player's
    // store keeps each image for the whole run.
    const CurvePath path = readCurveFile(writeFuzzInput(data, size, "path.crv"));
    for (float t = -1.5f; t <= 1.5f; t += 0.125f)
        path.evaluate(t);
    return 0;
}
