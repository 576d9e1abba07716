// PNG reader through libpng: palette, gray, gray with alpha, RGB and RGBA
// images of up to 8 bits per channel become RGB or RGBA (16-bit channels are
// refused). Rows stay in file order, which for PNG is the top row first.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/Texture.h"
#include "base/FilePath.h"

namespace {

constexpr size_t signatureSize = 8;
constexpr double screenGamma = 2.2;
constexpr double assumedFileGamma = 0.45455;

// Everything one read holds, so that an error return from inside libpng can
// free it. Lives in the caller's frame, not in the frame that calls setjmp.
struct PngRead {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    png_bytep rgbBuffer = nullptr;
};

// Errors return to the reader's setjmp point without printing anything;
// warnings keep libpng's own output.
void returnOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void freeRead(PngRead& read)
{
    std::free(read.rows);
    read.rows = nullptr;
    std::free(read.rgbBuffer);
    read.rgbBuffer = nullptr;
    if (read.png)
        png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
    read.png = nullptr;
    read.info = nullptr;
    if (read.file)
        std::fclose(read.file);
    read.file = nullptr;
}

bool hasPngSignature(FILE* file)
{
    png_byte signature[signatureSize];
    return std::fread(signature, 1, signatureSize, file) == signatureSize &&
           png_sig_cmp(signature, 0, signatureSize) == 0;
}

// Expansion to 8-bit RGB or RGBA, in the order libpng is asked for it.
void requestTransforms(png_structp png, png_infop info, int bitDepth, int colourType)
{
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, screenGamma, fileGamma);
    else
        png_set_gamma(png, screenGamma, assumedFileGamma);
}

// Points one row pointer per picture row into `image`, first row first.
bool readRowsInto(PngRead& read, png_bytep image, size_t rowBytes, uint32_t height)
{
    read.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!read.rows)
        return false;
    for (uint32_t row = 0; row < height; ++row)
        read.rows[row] = image + rowBytes * row;
    png_read_image(read.png, read.rows);
    std::free(read.rows);
    read.rows = nullptr;
    return true;
}

// The part of the read during which libpng may jump back on an error. No
// object with a destructor lives in this frame, and nothing written here
// after setjmp is read after the jump.
bool decodeImage(PngRead& read, Texture& texture)
{
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    png_set_user_limits(read.png, Texture::maxSide, Texture::maxSide);
    png_init_io(read.png, read.file);
    png_set_sig_bytes(read.png, signatureSize);
    png_read_info(read.png, read.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(read.png, read.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr,
                 nullptr);
    if (!imageSidesAcceptable(width, height))
        return false;
    texture.width = static_cast<int32_t>(width);
    texture.height = static_cast<int32_t>(height);
    texture.bitsPerPixel = bitDepth;
    requestTransforms(read.png, read.info, bitDepth, colourType);
    png_read_update_info(read.png, read.info);

    const size_t rowBytes = png_get_rowbytes(read.png, read.info);
    const size_t bytesPerPixel = rowBytes / width;
    if (bytesPerPixel == 3) {
        read.rgbBuffer = static_cast<png_bytep>(std::malloc(rowBytes * height));
        if (!read.rgbBuffer || !readRowsInto(read, read.rgbBuffer, rowBytes, height))
            return false;
        if (!texture.allocatePixels() ||
            !texture.expandRgb(read.rgbBuffer, rowBytes * height, rowBytes - size_t(width) * 3,
                               false))
            return false;
        std::free(read.rgbBuffer);
        read.rgbBuffer = nullptr;
        texture.fillAlpha(255);
    } else if (bytesPerPixel == 4 && rowBytes == size_t(width) * 4) {
        if (!texture.allocatePixels() || !readRowsInto(read, texture.pixels.get(), rowBytes, height))
            return false;
    } else {
        return false;
    }
    png_read_end(read.png, read.info);
    return true;
}

}  // namespace

bool Texture::readPng(const std::string& path)
{
    PngRead read;
    read.file = openRegularFile(path).release();
    bool decoded = false;
    if (read.file && hasPngSignature(read.file)) {
        read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &returnOnError, nullptr);
        if (read.png)
            read.info = png_create_info_struct(read.png);
        if (read.info)
            decoded = decodeImage(read, *this);
    }
    freeRead(read);
    if (!decoded)
        pixels.reset();
    return decoded;
}
