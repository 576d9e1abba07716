#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the bytes as an image file named with `extension` (".bmp", ".tga",
// ".png"), the way a material's picture is read: the reader is picked by the
// file ending.
int fuzzImageFile(const uint8_t* data, size_t size, const char* extension);
