/*
 * Picks an image reader by the end of a path, holds the decoded RGBA bytes and turns them into a
 * GL texture. loadImage drops the old picture and hands the path to one reader, which sets the
 * sides, calls allocatePixels and fills the buffer, with expandRgb, swapRedBlue and fillAlpha as
 * helpers for the byte layout. The GL side is separate: setFilters and setWrap only store values,
 * and these take effect at the next upload. Both upload and the release of an uploaded texture
 * need the GL context to be current.
 */
#include "assets/Texture.h"

#include <GL/glu.h>

#include <cctype>
#include <cstring>
#include <new>

#include "base/FilePath.h"
#include "base/ReaderNotes.h"

namespace {

struct ImageReader {
    const char* ending;
    bool (Texture::*read)(const std::string& path);
};

// Readers chosen by the last three characters of a path.
const ImageReader imageReaders[] = {
    {"bmp", &Texture::readBmp},
    {"png", &Texture::readPng},
    {"tga", &Texture::readTga},
};

// Only the path is folded to lower case, so `ending` must be lower case and three characters long.
// The dot is not looked at: "mybmp" matches "bmp" as well.
bool endsWithIgnoringCase(const std::string& path, const char* ending)
{
    const size_t length = 3;
    if (path.size() < length)
        return false;
    const std::string tail = path.substr(path.size() - length);
    for (size_t i = 0; i < length; ++i) {
        // The cast matters because tolower is undefined for negative values, which plain char can
        // give for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i])
            return false;
    }
    return true;
}

// Why an image did not load, for a note.
std::string imageFailure(const std::string& path)
{
    if (!Texture::hasReaderFor(path))
        return "image " + quoted(path) + " has no reader (only .bmp, .png and .tga files are read)";
    // Opening the file a second time tells a missing file from one that a reader refused.
    if (!openRegularFile(path))
        return "image " + quoted(path) + " cannot be opened";
    return "image " + quoted(path) + " is no picture the player's readers take";
}

bool isMinFilter(GLenum value)
{
    switch (value) {
    case GL_NEAREST:
    case GL_LINEAR:
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
    case GL_LINEAR_MIPMAP_LINEAR:
        return true;
    default:
        return false;
    }
}

bool isWrapMode(GLenum value)
{
    return value == GL_CLAMP || value == GL_REPEAT || value == GL_CLAMP_TO_EDGE;
}

// The pixel loops load and store whole 32-bit pixels, which the compiler
// turns into wide vector operations. Where a byte of the pixel sits inside
// the loaded word depends on the machine's byte order.
constexpr int byteShift(int byteIndex)
{
    // Byte 0 (red) has shift 0 on a little-endian machine and 24 on a big-endian one; byte 3
    // (alpha) has 24 and 0.
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 8 * byteIndex : 8 * (3 - byteIndex);
}

constexpr uint32_t byteMask(int byteIndex)
{
    return uint32_t(0xFF) << byteShift(byteIndex);
}

uint32_t loadPixel(const uint8_t* at)
{
    uint32_t word;
    // memcpy keeps the load valid whatever the alignment of `at` and breaks no aliasing rule.
    std::memcpy(&word, at, sizeof word);
    return word;
}

void storePixel(uint8_t* at, uint32_t word)
{
    std::memcpy(at, &word, sizeof word);
}

}  // namespace

Texture::~Texture()
{
    release();
}

bool Texture::hasReaderFor(const std::string& path)
{
    for (const ImageReader& reader : imageReaders)
        if (endsWithIgnoringCase(path, reader.ending))
            return true;
    return false;
}

bool Texture::loadImage(const std::string& path)
{
    // Done before the reader is chosen, so a path without a reader also leaves no old picture
    // behind. The GL texture stays until upload or release.
    pixels.reset();
    bool read = false;
    for (const ImageReader& reader : imageReaders) {
        if (endsWithIgnoringCase(path, reader.ending)) {
            read = (this->*reader.read)(path);
            break;
        }
    }
    if (!read)
        noteHere([&] { return imageFailure(path) + ": what uses it draws untextured"; });
    return read;
}

bool Texture::allocatePixels()
{
    // The size comes from width and height, so the reader must set both first. The nothrow form
    // turns lack of memory into a null pointer instead of an exception.
    pixels.reset(new (std::nothrow) uint8_t[pixelBytes()]);
    return pixels != nullptr;
}

void Texture::setFilters(GLenum min, GLenum mag)
{
    minFilter = isMinFilter(min) ? min : GL_LINEAR;
    magFilter = mag == GL_NEAREST ? GL_NEAREST : GL_LINEAR;
}

void Texture::setWrap(GLenum s, GLenum t)
{
    if (isWrapMode(s))
        wrapS = s;
    if (isWrapMode(t))
        wrapT = t;
}

void Texture::upload()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    glGenTextures(1, &textureName);
    // glTexParameteri acts on the bound texture, so the bind has to come first.
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    // Without a picture the new texture has its parameters but no image.
    if (pixels) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                          pixels.get());
    }
}

void Texture::bind() const
{
    if (textureName != 0)
        glBindTexture(GL_TEXTURE_2D, textureName);
}

void Texture::release()
{
    pixels.reset();
    if (textureName != 0) {
        glDeleteTextures(1, &textureName);
        // Zero marks "no texture", so a second release, such as the destructor's, deletes nothing
        // twice.
        textureName = 0;
    }
}

void Texture::swapRedBlue()
{
    if (!pixels)
        return;
    constexpr int redShift = byteShift(0);
    constexpr int blueShift = byteShift(2);
    uint8_t* const start = pixels.get();
    const size_t count = pixelBytes() / 4;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t word = loadPixel(start + i * 4);
        const uint32_t red = (word >> redShift) & 0xFF;
        const uint32_t blue = (word >> blueShift) & 0xFF;
        // Little-endian example: bytes 10 20 30 40 (hex) load as 0x40302010, `others` is
        // 0x40002000, and the stored 0x40102030 gives bytes 30 20 10 40.
        const uint32_t others = word & ~(byteMask(0) | byteMask(2));
        storePixel(start + i * 4, others | (red << blueShift) | (blue << redShift));
    }
}

void Texture::fillAlpha(uint8_t value)
{
    if (!pixels)
        return;
    const uint32_t alpha = uint32_t(value) << byteShift(3);
    uint8_t* const start = pixels.get();
    const size_t count = pixelBytes() / 4;
    // The old alpha is masked out first, as OR alone would mix its bits with the new value.
    for (size_t i = 0; i < count; ++i)
        storePixel(start + i * 4, (loadPixel(start + i * 4) & ~byteMask(3)) | alpha);
}

bool Texture::expandRgb(const uint8_t* source, size_t sourceSize, size_t rowSkip, bool swap)
{
    // A height of at least 1 also keeps `height - 1` below from wrapping round as size_t.
    if (!pixels || width < 1 || height < 1)
        return false;
    // With width 2, height 3 and rowSkip 2, rows of 6 bytes start at 0, 8 and 16, so 22 source
    // bytes are needed.
    const size_t rowBytes = size_t(width) * 3;
    // The last row needs no skip after it.
    const size_t needed = (rowBytes + rowSkip) * size_t(height - 1) + rowBytes;
    if (sourceSize < needed)
        return false;
    // Byte positions of red and blue inside a source pixel.
    const size_t first = swap ? 2 : 0;
    const size_t last = swap ? 0 : 2;
    uint8_t* out = pixels.get();
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = source + size_t(row) * (rowBytes + rowSkip);
        const uint8_t* const rowEnd = in + rowBytes;
        for (; in != rowEnd; in += 3, out += 4) {
            out[0] = in[first];
            out[1] = in[1];
            out[2] = in[last];
            out[3] = 255;
        }
    }
    return true;
}
