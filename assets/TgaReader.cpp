// Truevision TGA reader: uncompressed true-colour images of 24 or 32 bits.
// Rows stay in file order (bottom row first for the usual lower-left origin).
#include <memory>

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "base/ByteReader.h"

namespace {

// Header, 18 bytes:
//   offset size field
//        0    1 identification field length (the field follows the header)
//        1    1 colour-map type (must be 0: no colour map)
//        2    1 image type (must be 2: uncompressed true-colour)
//        3    5 colour-map layout (not used)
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

bool decodeTarga(Texture& texture, ImageFile& file)
{
    uint8_t head[headerSize];
    ByteReader in(head, file.readSome(head, sizeof head));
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

    // The identification field is skipped; the pixels follow it directly.
    const uint64_t dataOffset = headerSize + uint64_t(idLength);
    const uint64_t dataBytes = uint64_t(width) * height * (depth / 8);
    if (!file.holds(dataOffset, dataBytes) || !file.seek(dataOffset))
        return false;
    texture.dataSize = static_cast<int32_t>(dataBytes);
    if (!texture.allocatePixels())
        return false;
    if (depth == 32) {
        // Blue, green, red, alpha: read in place, the file's alpha is kept.
        if (!file.read(texture.pixels.get(), dataBytes))
            return false;
        texture.swapRedBlue();
        return true;
    }
    const std::unique_ptr<uint8_t[]> data = allocateUncleared(dataBytes);
    return data && file.read(data.get(), dataBytes) &&
           texture.expandRgb(data.get(), dataBytes, 0, true);
}

}  // namespace

bool Texture::readTga(const std::string& path)
{
    return decodeImageFile(*this, path, &decodeTarga);
}
