/*
 * Reads image files through stdio, keeping the length and position itself so that range checks
 * need no stream call. Seeks and reads share readPosition, which has to match the stream.
 * decodeImageFile ties opening, decoding and dropping the pixels on failure together.
 */
#include "assets/ImageFile.h"

#include <new>

#include "assets/Texture.h"
#include "base/FilePath.h"

ImageFile::ImageFile(const std::string& path)
{
    file = openRegularFile(path).release();
    if (!file)
        return;
    // The length bounds every later read; a stream without one reads as empty.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        if (end > 0)
            fileLength = static_cast<uint64_t>(end);
    }
    if (std::fseek(file, 0, SEEK_SET) != 0)
        fileLength = 0;
}

ImageFile::~ImageFile()
{
    if (file)
        std::fclose(file);
}

bool ImageFile::seek(uint64_t offset)
{
    if (!file || offset > fileLength)
        return false;
    // After a 256-entry bitmap palette read from offset 54 the position is 1078, so a seek to
    // pixel data there needs no fseek.
    if (offset == readPosition)
        return true;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    readPosition = offset;
    return true;
}

bool ImageFile::read(void* target, uint64_t count)
{
    if (!file || !holds(readPosition, count))
        return false;
    const size_t got = std::fread(target, 1, static_cast<size_t>(count), file);
    // A short read counts too; otherwise a later seek could skip an fseek it needs.
    readPosition += got;
    return got == count;
}

size_t ImageFile::readSome(void* target, size_t capacity)
{
    if (!file)
        return 0;
    const size_t got = std::fread(target, 1, capacity, file);
    readPosition += got;
    return got;
}

std::unique_ptr<uint8_t[]> allocateUncleared(uint64_t size)
{
    // Where size_t has 32 bits, a larger size would wrap in the cast and give too small a buffer.
    if (size == 0 || size > SIZE_MAX)
        return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
}

bool decodeImageFile(Texture& texture, const std::string& path,
                     bool (*decode)(Texture& texture, ImageFile& file))
{
    ImageFile file(path);
    if (!file.isOpen() || !decode(texture, file)) {
        texture.pixels.reset();
        return false;
    }
    return true;
}
