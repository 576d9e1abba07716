// Globals files of any bytes; scene lines may name the file itself.
#include "FuzzInput.h"
#include "sequence/DemoSequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DemoSequence sequence;
    sequence.loadGlobals(writeFuzzInput(data, size, "globals.ksc"));
    return 0;
}
