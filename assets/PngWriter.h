#pragma once

#include <cstdint>
#include <string>

// 8-bit RGB pixels as one frame buffer reads them back: `height` rows of
// `width` * 3 bytes each, packed, the bottom row first.
struct RgbFrame {
    const uint8_t* pixels;
    int width;
    int height;
};

// Writes `frame` as an 8-bit RGB PNG file, top row first as PNG wants it,
// at zlib `compressionLevel` (0 to 9). The file holds nothing but the
// pixels (no time or text chunks), so the same pixels give the same bytes
// every time. False, with no file left behind, when it cannot be written.
bool writeRgbPng(const std::string& path, const RgbFrame& frame, int compressionLevel);
