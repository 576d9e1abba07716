// PNG files of any bytes, decoded by our reader.
#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzImageFile(data, size, ".png");
}
