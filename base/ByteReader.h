#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Bounds-checked little-endian reads over a byte buffer owned by someone else.
// A read past the end returns 0 and clears `ok`; once cleared it stays cleared,
// so a decoder can read a whole header and test `ok` once afterwards.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}

    uint8_t get8()
    {
        if (!available(1))
            return 0;
        return data[position++];
    }

    uint16_t u16le()
    {
        if (!available(2))
            return 0;
        const uint16_t value = static_cast<uint16_t>(data[position] | (data[position + 1] << 8));
        position += 2;
        return value;
    }

    uint32_t u32le()
    {
        if (!available(4))
            return 0;
        const uint32_t value = static_cast<uint32_t>(data[position]) |
                               (static_cast<uint32_t>(data[position + 1]) << 8) |
                               (static_cast<uint32_t>(data[position + 2]) << 16) |
                               (static_cast<uint32_t>(data[position + 3]) << 24);
        position += 4;
        return value;
    }

    int32_t s32le() { return static_cast<int32_t>(u32le()); }
    int16_t s16le() { return static_cast<int16_t>(u16le()); }

    // An IEEE single-precision float stored little-endian.
    float f32le()
    {
        const uint32_t bits = u32le();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Moves to an absolute offset; an offset past the end clears `ok`.
    void seek(uint64_t offset)
    {
        if (offset > size) {
            ok = false;
            position = size;
            return;
        }
        position = static_cast<size_t>(offset);
    }

    void skip(uint64_t count) { seek(static_cast<uint64_t>(position) + count); }

    // Start of the next `count` bytes, which the caller then owns the reading
    // of; nullptr (and `ok` cleared) when fewer than `count` bytes remain.
    const uint8_t* take(uint64_t count)
    {
        if (!available(count))
            return nullptr;
        const uint8_t* start = data + position;
        position += static_cast<size_t>(count);
        return start;
    }

    size_t offset() const { return position; }
    size_t remaining() const { return size - position; }

    bool ok = true;

private:
    bool available(uint64_t count)
    {
        if (count > size - position) {
            ok = false;
            position = size;
            return false;
        }
        return true;
    }

    const uint8_t* data;
    size_t size;
    size_t position = 0;
};
