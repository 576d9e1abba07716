#include "audio/ModuleLength.h"

#include <algorithm>
#include <cstring>

namespace {

// Little-endian fields anywhere in the bytes, 0 past their end: a header
// beyond the end still places what follows it there, or further.
class Fields {
public:
    explicit Fields(const std::vector<uint8_t>& fileBytes) : bytes(fileBytes) {}

    uint32_t u8(uint64_t at) const { return at < bytes.size() ? bytes[at] : 0; }
    uint32_t u16(uint64_t at) const { return u8(at) | (u8(at + 1) << 8); }
    uint32_t u32(uint64_t at) const { return u16(at) | (u16(at + 2) << 16); }
    bool holds(uint64_t at, const char* text) const
    {
        const size_t length = std::strlen(text);
        return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
    }
    bool endsBefore(uint64_t at) const { return at > bytes.size(); }

private:
    const std::vector<uint8_t>& bytes;
};

// Sample frames to bytes, by the format's flags for 16 bits and stereo.
uint64_t sampleBytes(uint64_t frames, bool sixteenBits, bool stereo)
{
    return frames * (sixteenBits ? 2 : 1) * (stereo ? 2 : 1);
}

// XM: the header (its size at 60, counted from 60), then the patterns one
// after the other (header length at 0, packed data length at 7), then each
// instrument (header length at 0, sample count at 27, sample header length at
// 29) with its sample headers (data length in bytes at 0), and then their data.
uint64_t xmLength(const Fields& file)
{
    uint64_t at = 60 + uint64_t(file.u32(60));
    const uint32_t patterns = file.u16(70);
    const uint32_t instruments = file.u16(72);
    for (uint32_t pattern = 0; pattern < patterns && !file.endsBefore(at); ++pattern)
        at += uint64_t(file.u32(at)) + file.u16(at + 7);
    for (uint32_t instrument = 0; instrument < instruments && !file.endsBefore(at); ++instrument) {
        const uint32_t samples = file.u16(at + 27);
        const uint32_t sampleHeader = samples ? std::max<uint32_t>(file.u32(at + 29), 1) : 0;
        at += std::max<uint32_t>(file.u32(at), 29);
        uint64_t data = 0;
        for (uint32_t sample = 0; sample < samples && !file.endsBefore(at); ++sample) {
            data += file.u32(at);
            at += sampleHeader;
        }
        at += data;
    }
    return at;
}

// S3M: orders, instruments and patterns counted at 0x20, 0x22 and 0x24; from
// 0x60 the orders, then 16-byte paragraph numbers of each instrument and
// pattern. A sample instrument (type 1 at 0) holds its data's paragraph at
// 0x0D (high byte) and 0x0E, its frames at 0x10 and flags at 0x1F; a pattern
// starts with its length.
uint64_t s3mLength(const Fields& file)
{
    const uint32_t orders = file.u16(0x20), instruments = file.u16(0x22), patterns = file.u16(0x24);
    const uint64_t table = 0x60 + uint64_t(orders);
    uint64_t end = table + 2 * (uint64_t(instruments) + patterns);
    for (uint32_t k = 0; k < instruments; ++k) {
        const uint64_t at = uint64_t(file.u16(table + 2 * k)) * 16;
        if (!at)
            continue;
        end = std::max<uint64_t>(end, at + 0x50);
        if (file.u8(at) != 1)
            continue;
        const uint64_t data = ((uint64_t(file.u8(at + 0x0D)) << 16) | file.u16(at + 0x0E)) * 16;
        const uint32_t flags = file.u8(at + 0x1F);
        end = std::max(end, data + sampleBytes(file.u32(at + 0x10), flags & 4, flags & 2));
    }
    for (uint32_t k = 0; k < patterns; ++k) {
        const uint64_t at = uint64_t(file.u16(table + 2 * (uint64_t(instruments) + k))) * 16;
        if (at)
            end = std::max<uint64_t>(end, at + file.u16(at));
    }
    return end;
}

// IT and MPTM: orders, instruments, samples and patterns counted at 0x20 to
// 0x26; from 0xC0 the orders, then 4-byte offsets of each instrument, sample
// and pattern. A sample header (0x50 bytes) holds its flags at 0x12, its
// frames at 0x30 and its data's offset at 0x48; a pattern its data length,
// with 8 bytes of header before the data.
uint64_t itLength(const Fields& file)
{
    const uint32_t orders = file.u16(0x20), instruments = file.u16(0x22);
    const uint32_t samples = file.u16(0x24), patterns = file.u16(0x26);
    const uint64_t table = 0xC0 + uint64_t(orders);
    uint64_t end = table + 4 * (uint64_t(instruments) + samples + patterns);
    for (uint32_t k = 0; k < samples; ++k) {
        const uint64_t at = file.u32(table + 4 * (uint64_t(instruments) + k));
        if (!at)
            continue;
        end = std::max<uint64_t>(end, at + 0x50);
        const uint32_t flags = file.u8(at + 0x12);
        const bool stored = flags & 1, compressed = flags & 8;
        if (stored && !compressed)
            end = std::max(end, file.u32(at + 0x48) + sampleBytes(file.u32(at + 0x30), flags & 2, flags & 4));
    }
    for (uint32_t k = 0; k < patterns; ++k) {
        const uint64_t at = file.u32(table + 4 * (uint64_t(instruments) + samples + k));
        if (at)
            end = std::max<uint64_t>(end, at + 8 + file.u16(at));
    }
    return end;
}

}  // namespace

uint64_t moduleLengthFromHeaders(const std::vector<uint8_t>& bytes)
{
    const Fields file(bytes);
    if (file.holds(0, "Extended Module: "))
        return xmLength(file);
    if (file.holds(0x2C, "SCRM"))
        return s3mLength(file);
    if (file.holds(0, "IMPM"))
        return itLength(file);
    return 0;
}
