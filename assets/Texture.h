#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// One GL 2D texture together with the RGBA image it is made from. The image
// readers (BMP, PNG, TGA) are operations of the texture: it decodes its own
// picture, keeps its sampling parameters as validated plain values and
// applies them when the picture is uploaded.
//
// Rows of `pixels` stay in the order the file stores them, so t = 0 addresses
// the first stored row: the bottom row for BMP and lower-left TGA, the top
// row for PNG.
class Texture {
public:
    // Longest side any reader accepts; keeps width x height x 4 far below
    // both size_t overflow and the memory of the machine.
    static constexpr int32_t maxSide = 16384;
    // Most pixels any reader accepts (4096 x 4096, 64 MiB of RGBA). A header
    // costs a few bytes while the buffers it asks for grow with its sides: a
    // PNG of a few kilobytes can declare 16384 x 16384 and have the reader
    // allocate gigabytes before the data runs out. Show textures and font
    // sheets are a small fraction of this, and GL scales every texture down
    // to its own size limit anyway.
    static constexpr int64_t maxPixels = int64_t(4096) * 4096;

    Texture() = default;
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Frees any held picture, then decodes `path` with the reader its last
    // three characters name ("bmp", "png", "tga", any case).
    bool loadImage(const std::string& path);
    // Whether loadImage has a reader for `path`'s last three characters.
    static bool hasReaderFor(const std::string& path);
    bool readBmp(const std::string& path);
    bool readPng(const std::string& path);
    bool readTga(const std::string& path);

    // Stores the filters; a minification value that is no filter becomes
    // GL_LINEAR, a magnification value other than GL_NEAREST becomes GL_LINEAR.
    void setFilters(GLenum min, GLenum mag);
    // Stores each wrap mode that is GL_CLAMP, GL_REPEAT or GL_CLAMP_TO_EDGE and
    // keeps the old value for anything else.
    void setWrap(GLenum s, GLenum t);
    // Replaces the GL texture with a new one holding the picture and its full
    // mipmap chain, using the stored parameters. Leaves it bound.
    void upload();
    // Binds the GL texture; without one the binding stays as it was.
    void bind() const;
    // Frees the picture and the GL texture.
    void release();

    bool hasPixels() const { return pixels != nullptr; }
    size_t pixelBytes() const { return size_t(width) * size_t(height) * 4; }

    // Exchanges bytes 0 and 2 of every pixel.
    void swapRedBlue();
    // Sets byte 3 of every pixel to `value`.
    void fillAlpha(uint8_t value);
    // Writes every pixel from 3-byte source pixels, row after row, skipping
    // `rowSkip` source bytes after each row; `swap` reverses the byte order
    // of each pixel. Returns false, writing nothing, when `sourceSize` is too
    // small for all rows.
    bool expandRgb(const uint8_t* source, size_t sourceSize, size_t rowSkip, bool swap);

    GLuint textureName = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    std::unique_ptr<uint8_t[]> pixels;  // width x height x 4 bytes, RGBA
    uint8_t palette[256][4] = {};       // blue, green, red, reserved
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    GLenum wrapS = GL_CLAMP;
    GLenum wrapT = GL_CLAMP;
    GLenum minFilter = GL_LINEAR;
    GLenum magFilter = GL_LINEAR;
    int32_t dataSize = 0;

    // Allocates `pixels` for width x height (already checked against maxSide
    // and maxPixels) without clearing it; false when memory runs out.
    bool allocatePixels();
};

// True when both sides lie in 1..Texture::maxSide and the picture has at
// most Texture::maxPixels pixels. Every reader asks before it allocates.
inline bool imageSidesAcceptable(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= Texture::maxSide &&
           height <= Texture::maxSide && width * height <= Texture::maxPixels;
}
