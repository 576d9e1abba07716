// Windows bitmap reader: uncompressed 4, 8, 16, 24 and 32 bits per pixel and
// 16-bit bit-field bitmaps, bottom-up only. Rows stay in file order.
#include "assets/BmpReader.h"

#include <cstring>
#include <memory>

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "base/ByteReader.h"

namespace {

// File header, 14 bytes:
//   offset size field
//        0    2 magic "BM" (0x4D42)
//        2    4 file size          (not used)
//        6    4 reserved           (not used)
//       10    4 pixel-data offset
constexpr size_t fileHeaderSize = 14;
constexpr uint16_t bitmapMagic = 0x4D42;
constexpr size_t pixelOffsetField = 10;
static_assert(pixelOffsetField + 4 == fileHeaderSize, "file header ends with the data offset");

// Information header, read as 40 bytes whatever size it declares:
//   offset size field
//        0    4 header size (12: old core header, refused)
//        4    4 width, signed
//        8    4 height, signed (negative: top-down, refused)
//       12    2 planes            (not used)
//       14    2 bit count
//       16    4 compression (0 none, 3 bit fields)
//       20    4 image size (0: padded row size x height)
//       24    8 resolution        (not used)
//       32    4 colours used (0: 2^bit count)
//       36    4 colours important (not used)
// With bit fields and 16 bits, three 4-byte masks (red, green, blue) follow
// at offset 40; the colour table starts after the declared header size.
constexpr size_t infoHeaderReadSize = 40;
constexpr size_t bitCountField = 14;
constexpr size_t coloursUsedField = 32;
constexpr uint32_t coreHeaderSize = 12;
constexpr uint32_t compressionNone = 0;
constexpr uint32_t compressionBitFields = 3;
constexpr size_t paletteEntrySize = 4;
constexpr size_t maskBytes = 12;
static_assert(fileHeaderSize + infoHeaderReadSize == 54, "masks follow the 40-byte header");
static_assert(sizeof(Texture::palette) == 256 * paletteEntrySize, "256 entries of 4 bytes");
static_assert(coloursUsedField + 8 == infoHeaderReadSize, "two fields follow the colour count");

struct BitmapHeader {
    uint32_t pixelOffset = 0;
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t coloursUsed = 0;
};

bool readHeaders(ByteReader& in, BitmapHeader& header)
{
    if (in.u16le() != bitmapMagic)
        return false;
    in.seek(pixelOffsetField);
    header.pixelOffset = in.u32le();
    const size_t info = in.offset();
    header.headerSize = in.u32le();
    header.width = in.s32le();
    header.height = in.s32le();
    in.seek(info + bitCountField);
    header.bitCount = in.u16le();
    header.compression = in.u32le();
    header.imageSize = in.u32le();
    in.seek(info + coloursUsedField);
    header.coloursUsed = in.u32le();
    in.seek(info + infoHeaderReadSize);
    return in.ok && header.headerSize != coreHeaderSize;
}

bool compressionAccepted(uint32_t compression)
{
    return compression == compressionNone || compression == compressionBitFields;
}

bool bitCountDecoded(uint16_t bitCount)
{
    return bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Padded bytes of one file row: rows are padded to a multiple of 4 bytes.
uint64_t paddedRowSize(int32_t width, uint16_t bitCount)
{
    return ((uint64_t(width) * bitCount + 31) / 8) & ~uint64_t(3);
}

// Bytes the decoder touches: every row but the last at its padded start, and
// the used bytes of the last row.
uint64_t bytesTouched(int32_t width, int32_t height, uint16_t bitCount)
{
    const uint64_t usedInRow = (uint64_t(width) * bitCount + 7) / 8;
    return paddedRowSize(width, bitCount) * uint64_t(height - 1) + usedInRow;
}

// Colour table: `coloursUsed` entries (2^bit count when 0), of which at most
// 256 are kept. It starts right after the information header as declared,
// which for the longer 108- and 124-byte headers lies past the 40 bytes read.
bool readPalette(ImageFile& file, const BitmapHeader& header, uint8_t (&palette)[256][4])
{
    std::memset(palette, 0, sizeof palette);
    uint32_t entries = header.coloursUsed != 0 ? header.coloursUsed : (1u << header.bitCount);
    if (entries > 256)
        entries = 256;
    const uint64_t tableOffset = header.headerSize > infoHeaderReadSize
                                     ? fileHeaderSize + uint64_t(header.headerSize)
                                     : fileHeaderSize + infoHeaderReadSize;
    return file.seek(tableOffset) && file.read(palette, uint64_t(entries) * paletteEntrySize);
}

void writePaletteColour(const uint8_t (&palette)[256][4], unsigned index, uint8_t* out)
{
    const uint8_t* entry = palette[index];
    out[0] = entry[2];
    out[1] = entry[1];
    out[2] = entry[0];
    out[3] = 255;
}

}  // namespace

uint8_t widenChannel(uint32_t value, int bits)
{
    switch (bits) {
    case 1:
        return value == 0 ? 0 : 255;
    case 2:
        return static_cast<uint8_t>(value * 85);
    case 3:
        return static_cast<uint8_t>((value << 5) | (value << 2) | (value >> 1));
    case 4:
        return static_cast<uint8_t>(value * 17);
    case 5:
        return static_cast<uint8_t>((value << 3) | (value >> 2));
    case 6:
        return static_cast<uint8_t>((value << 2) | (value >> 4));
    case 7:
        return static_cast<uint8_t>((value << 1) | (value >> 6));
    default:
        return static_cast<uint8_t>(value);
    }
}

namespace {

int lowestSetBit(uint32_t mask)
{
    int bit = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++bit;
    }
    return bit;
}

int setBitCount(uint32_t mask)
{
    int count = 0;
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}

uint8_t shiftedChannel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    return widenChannel((value & mask) >> lowestSetBit(mask), setBitCount(mask));
}

}  // namespace

void decodeMaskedPixel(uint32_t value, const ChannelMasks& masks, uint8_t* rgba)
{
    rgba[0] = shiftedChannel(value, masks.red);
    rgba[1] = shiftedChannel(value, masks.green);
    rgba[2] = masks.blue == 0 ? 0 : widenChannel(value & masks.blue, setBitCount(masks.blue));
    rgba[3] = 255;
}

namespace {

// Decoders: `data` holds at least bytesTouched() bytes; `rowSize` is the
// padded row size. Each writes every pixel of `texture.pixels`.

void decodeFourBits(Texture& texture, const uint8_t* data, uint64_t rowSize)
{
    uint8_t* out = texture.pixels.get();
    for (int32_t row = 0; row < texture.height; ++row) {
        const uint8_t* in = data + rowSize * uint64_t(row);
        for (int32_t x = 0; x < texture.width; ++x, out += 4) {
            const uint8_t packed = in[x / 2];
            const unsigned index = (x % 2 == 0) ? (packed >> 4) : (packed & 0x0F);
            writePaletteColour(texture.palette, index, out);
        }
    }
}

void decodeEightBits(Texture& texture, const uint8_t* data, uint64_t rowSize)
{
    uint8_t* out = texture.pixels.get();
    for (int32_t row = 0; row < texture.height; ++row) {
        const uint8_t* in = data + rowSize * uint64_t(row);
        for (int32_t x = 0; x < texture.width; ++x, out += 4)
            writePaletteColour(texture.palette, in[x], out);
    }
}

void decodeSixteenBits(Texture& texture, const uint8_t* data, uint64_t rowSize)
{
    const ChannelMasks masks{texture.redMask, texture.greenMask, texture.blueMask};
    uint8_t* out = texture.pixels.get();
    for (int32_t row = 0; row < texture.height; ++row) {
        const uint8_t* in = data + rowSize * uint64_t(row);
        for (int32_t x = 0; x < texture.width; ++x, in += 2, out += 4)
            decodeMaskedPixel(uint32_t(in[0]) | (uint32_t(in[1]) << 8), masks, out);
    }
}

// 32-bit rows have no padding, so the data is the picture itself in
// blue, green, red, reserved order; the reserved byte is not alpha.
void decodeThirtyTwoBits(Texture& texture, const uint8_t* data)
{
    std::memcpy(texture.pixels.get(), data, texture.pixelBytes());
    texture.swapRedBlue();
    texture.fillAlpha(255);
}

void useSixteenBitMasks(Texture& texture, ByteReader& in, uint32_t compression)
{
    if (compression == compressionBitFields) {
        in.seek(fileHeaderSize + infoHeaderReadSize);
        texture.redMask = in.u32le();
        texture.greenMask = in.u32le();
        texture.blueMask = in.u32le();
    } else {
        texture.redMask = 0x7C00;
        texture.greenMask = 0x03E0;
        texture.blueMask = 0x001F;
    }
}

// Reads the `dataBytes` the decoder walks, the first bytes of the pixel
// data. 32-bit rows are the picture itself and go straight into `pixels`;
// every other layout goes through a buffer of that size.
bool readAndDecode(Texture& texture, ImageFile& file, uint16_t bitCount, uint64_t rowSize,
                   uint64_t dataBytes)
{
    if (!texture.allocatePixels())
        return false;
    if (bitCount == 32 && dataBytes == texture.pixelBytes()) {
        if (!file.read(texture.pixels.get(), dataBytes))
            return false;
        decodeThirtyTwoBits(texture, texture.pixels.get());
        return true;
    }
    const std::unique_ptr<uint8_t[]> data = allocateUncleared(dataBytes);
    if (!data || !file.read(data.get(), dataBytes))
        return false;
    switch (bitCount) {
    case 4:
        decodeFourBits(texture, data.get(), rowSize);
        return true;
    case 8:
        decodeEightBits(texture, data.get(), rowSize);
        return true;
    case 16:
        decodeSixteenBits(texture, data.get(), rowSize);
        return true;
    case 24:
        return texture.expandRgb(data.get(), dataBytes, rowSize - uint64_t(texture.width) * 3,
                                 true);
    case 32:
        decodeThirtyTwoBits(texture, data.get());
        return true;
    default:
        return false;
    }
}

bool decodeBitmap(Texture& texture, ImageFile& file)
{
    // The file header, the 40 bytes of information header and the masks
    // that may follow them; a shorter file leaves the reader's `ok` cleared
    // as soon as a missing field is read.
    uint8_t head[fileHeaderSize + infoHeaderReadSize + maskBytes];
    static_assert(sizeof head == 66, "file header, 40-byte information header, three masks");
    ByteReader in(head, file.readSome(head, sizeof head));
    BitmapHeader header;
    if (!readHeaders(in, header))
        return false;
    texture.width = header.width;
    texture.height = header.height;
    texture.bitsPerPixel = header.bitCount;
    if (!compressionAccepted(header.compression) || !bitCountDecoded(header.bitCount) ||
        !imageSidesAcceptable(header.width, header.height))
        return false;
    if (header.bitCount == 16) {
        useSixteenBitMasks(texture, in, header.compression);
        if (!in.ok)
            return false;
    }
    if (header.bitCount < 16 && !readPalette(file, header, texture.palette))
        return false;

    const uint64_t rowSize = paddedRowSize(header.width, header.bitCount);
    const uint64_t dataBytes =
        header.imageSize != 0 ? header.imageSize : rowSize * uint64_t(header.height);
    // The declared size must lie in the file and cover every row the decoder
    // walks. Only the walked bytes are read: an image-size field is not
    // checked against the picture, and buffering all of it would let a
    // small picture in a large file claim as much memory as the file is long.
    const uint64_t walked = bytesTouched(header.width, header.height, header.bitCount);
    if (dataBytes < walked || !file.holds(header.pixelOffset, dataBytes) ||
        !file.seek(header.pixelOffset))
        return false;
    texture.dataSize = static_cast<int32_t>(dataBytes);
    return readAndDecode(texture, file, header.bitCount, rowSize, walked);
}

}  // namespace

bool Texture::readBmp(const std::string& path)
{
    return decodeImageFile(*this, path, &decodeBitmap);
}
