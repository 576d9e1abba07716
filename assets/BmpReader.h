#pragma once

#include <cstdint>

// Widens a channel value of `bits` bits (1 to 7) to 8 bits by repeating its
// bit pattern; any other width returns the low 8 bits of the value unchanged.
uint8_t widenChannel(uint32_t value, int bits);

// Colour of one 16-bit bitmap pixel split by three channel masks: red and
// green are shifted down to their lowest mask bit, blue is taken unshifted.
struct ChannelMasks {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};
void decodeMaskedPixel(uint32_t value, const ChannelMasks& masks, uint8_t* rgba);
