#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// An image file opened for binary reading, read in a few large pieces:
// headers into small buffers, the pixel data with one read straight into the
// buffer that decodes it. Every read is checked against the length of the
// file first, so a count or offset taken from a damaged header can neither
// read past the end nor make a reader allocate for data that is not there.
// The file is closed when the object goes away, on every path.
class ImageFile {
public:
    // Opens `path` (as scripts spell it); isOpen() tells whether that worked.
    explicit ImageFile(const std::string& path);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool isOpen() const { return file != nullptr; }
    uint64_t length() const { return fileLength; }
    uint64_t position() const { return readPosition; }
    // True when `count` bytes lie between `offset` and the end of the file.
    bool holds(uint64_t offset, uint64_t count) const
    {
        return offset <= fileLength && count <= fileLength - offset;
    }
    // Moves to an absolute offset inside the file.
    bool seek(uint64_t offset);
    // Reads exactly `count` bytes; false (nothing promised about `target`)
    // when the file has fewer left.
    bool read(void* target, uint64_t count);
    // Reads up to `capacity` bytes and returns how many were read.
    size_t readSome(void* target, size_t capacity);

private:
    FILE* file = nullptr;
    uint64_t fileLength = 0;
    uint64_t readPosition = 0;
};

class Texture;

// Opens `path` and hands it to `decode`; on any failure the texture is left
// without pixels and false is returned. Shared by the readers that parse the
// file themselves.
bool decodeImageFile(Texture& texture, const std::string& path,
                     bool (*decode)(Texture& texture, ImageFile& file));

// A buffer that is not cleared on allocation; empty when memory ran out.
std::unique_ptr<uint8_t[]> allocateUncleared(uint64_t size);
