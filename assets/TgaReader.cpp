// Truevision TGA reader: uncompressed true-colour images of 24 or 32 bits.
// Rows stay in file order (bottom row first for the usual lower-left origin).
#include <cstring>
#include <vector>

#include "assets/ByteReader.h"
#include "assets/Texture.h"
#include "shell/FilePath.h"

namespace {

// Header, 18 bytes:
//   offset size field
//        0    1 identification field length (the field follows the header)
//        1    1 colour-map type (must be 0: no colour map)
//        2    1 image type (must be 2: uncompressed true-colour)
//        3    5 colour-map specification (not used)
//        8    4 origin x, y              (not used)
//       12    2 width
//       14    2 height
//       16    1 bits per pixel (24 or 32)
//       17    1 image descriptor         (not used)
constexpr size_t headerSize = 18;
constexpr size_t widthField = 12;
constexpr size_t depthField = 16;
constexpr uint8_t uncompressedTrueColour = 2;
static_assert(depthField + 2 == headerSize, "descriptor byte closes the header");

bool decodeTarga(Texture& texture, const std::vector<uint8_t>& file)
{
    ByteReader in(file.data(), file.size());
    const uint8_t idLength = in.get8();
    const uint8_t colourMapType = in.get8();
    const uint8_t imageType = in.get8();
    in.seek(widthField);
    const uint16_t width = in.u16le();
    const uint16_t height = in.u16le();
    const uint8_t depth = in.get8();
    in.seek(headerSize);
    if (!in.ok || imageType != uncompressedTrueColour || colourMapType != 0)
        return false;
    texture.width = width;
    texture.height = height;
    texture.bitsPerPixel = depth;
    if ((depth != 24 && depth != 32) || !imageSidesAcceptable(width, height))
        return false;
    in.skip(idLength);

    const uint64_t dataBytes = uint64_t(width) * height * (depth / 8);
    const uint8_t* data = in.take(dataBytes);
    if (!data)
        return false;
    texture.dataSize = static_cast<int32_t>(dataBytes);
    if (!texture.allocatePixels())
        return false;
    if (depth == 24)
        return texture.expandRgb(data, dataBytes, 0, true);
    // Blue, green, red, alpha: the file's alpha is kept.
    std::memcpy(texture.pixels.get(), data, dataBytes);
    texture.swapRedBlue();
    return true;
}

}  // namespace

bool Texture::readTga(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!readFileBytes(path, file, maxFileBytes) || !decodeTarga(*this, file)) {
        pixels.reset();
        return false;
    }
    return true;
}
