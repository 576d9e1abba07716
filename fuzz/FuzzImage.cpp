/*
 * Writes the bytes to a temporary file and loads it into a short-lived Texture.
 */
#include "FuzzImage.h"

#include <string>

#include "FuzzInput.h"
#include "assets/Texture.h"

int fuzzImageFile(const uint8_t* data, size_t size, const char* extension)
{
    Texture texture;
    texture.loadImage(writeFuzzInput(data, size, (std::string("image") + extension).c_str()));
    return 0;
}
