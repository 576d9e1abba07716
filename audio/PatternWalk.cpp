// The pattern data of the module formats whose Zxx bytes can be cleared.
// Every read goes through a ByteReader, over the whole file or over the
// stretch of one pattern's data, so no file makes a walk read outside it.
#include "audio/PatternWalk.h"

#include <algorithm>
#include <cstring>

#include "base/ByteReader.h"

namespace {

// A stretch of the file read on its own: reads stop at its end, and its
// offsets convert back to the file's.
struct Stretch {
    ByteReader in;
    size_t start;

    Stretch(const std::vector<uint8_t>& bytes, const uint8_t* first, size_t length)
        : in(first, length), start(size_t(first - bytes.data()))
    {
    }
    size_t fileOffset() const { return start + in.offset(); }
};

// A reader of the whole file standing at the header's counts, with `ok`
// cleared unless the header, `headerLength` bytes, is whole.
ByteReader readerAtCounts(const std::vector<uint8_t>& bytes, size_t headerLength, size_t countsOffset)
{
    ByteReader in(bytes.data(), bytes.size());
    in.seek(headerLength);
    in.seek(countsOffset);
    return in;
}

// The table of `patterns` pattern offsets, `entryBytes` each, at `start`, as
// a reader of its own; clears `in.ok` when the table runs past the file.
ByteReader takeOffsetTable(ByteReader& in, uint64_t start, size_t entryBytes, int32_t patterns)
{
    in.seek(start);
    const size_t length = entryBytes * size_t(patterns);
    const uint8_t* table = in.take(length);
    return ByteReader(table, in.ok ? length : 0);
}

bool startsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text)
{
    const size_t length = std::strlen(text);
    return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

// XM, from offset 0:
//   offset size field
//        0   17 "Extended Module: "
//       60    4 header size, counted from offset 60; the patterns follow it
//       68    2 channels
//       70    2 patterns
// Patterns follow one after the other, each with a header of its own:
//        0    4 header length (at least 9)
//        4    1 packing type   (not used)
//        5    2 rows
//        7    2 packed data length; the data follows the header
// A packed cell starts with a flag byte (high bit set) that says which of
// the five fields follow; otherwise all five are stored.
constexpr size_t xmHeaderSizeOffset = 60;
constexpr size_t xmChannelsOffset = 68;
constexpr uint32_t xmPatternHeaderMinimum = 9;

bool walkXmPattern(Stretch data, int32_t pattern, int32_t rows, int32_t channels,
                   PatternCellVisitor& visitor)
{
    ByteReader& in = data.in;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t channel = 0; channel < channels; ++channel) {
            if (!in.remaining())
                return false;
            const uint8_t first = in.get8();
            size_t effect = 0, parameter = 0;
            if (!(first & 0x80)) {
                in.skip(2);  // note (the byte read) and instrument, volume column
                effect = data.fileOffset();
                parameter = effect + 1;
                in.skip(2);
            } else {
                if (first & 0x01) in.skip(1);  // note
                if (first & 0x02) in.skip(1);  // instrument
                if (first & 0x04) in.skip(1);  // volume column
                if (first & 0x08) {
                    effect = data.fileOffset();
                    in.skip(1);
                }
                if (first & 0x10) {
                    parameter = data.fileOffset();
                    in.skip(1);
                }
            }
            if (!in.ok)
                return false;
            visitor.cell(pattern, row, channel, effect, parameter);
        }
    }
    return true;
}

bool walkXm(const std::vector<uint8_t>& bytes, PatternCellVisitor& visitor)
{
    ByteReader in(bytes.data(), bytes.size());
    in.seek(xmHeaderSizeOffset);
    const uint32_t headerSize = in.u32le();
    in.seek(xmChannelsOffset);
    const int32_t channels = in.u16le();
    const int32_t patterns = in.u16le();
    if (!in.ok)
        return false;
    uint64_t at = xmHeaderSizeOffset + uint64_t(headerSize);
    for (int32_t pattern = 0; pattern < patterns; ++pattern) {
        in.seek(at);
        const uint32_t headerLength = in.u32le();
        in.skip(1);
        const int32_t rows = in.u16le();
        const uint16_t dataLength = in.u16le();
        if (!in.ok || headerLength < xmPatternHeaderMinimum)
            return false;
        in.seek(at + headerLength);
        const uint8_t* first = in.take(dataLength);
        if (!in.ok)
            return false;
        // A pattern without data is empty: nothing to find.
        if (dataLength &&
            !walkXmPattern(Stretch(bytes, first, dataLength), pattern, rows, channels, visitor))
            return false;
        at = in.offset();
    }
    return true;
}

// IT, and MPTM, which keeps IT's pattern data:
//   offset size field
//        0    4 "IMPM"
//     0x20    2 orders
//     0x22    2 instruments
//     0x24    2 samples
//     0x26    2 patterns
//     0xC0      the orders (a byte each), then a 4-byte offset per
//               instrument, per sample and per pattern (0: an empty pattern)
// A pattern starts with its data length (2 bytes) and rows (2 bytes), then 4
// unused bytes and its packed data: a run of cells, each led by its channel
// number, with a 0 ending each row. A cell either stores a new mask of the
// fields that follow or reuses its channel's last mask. A cell may also
// repeat its channel's last stored effect instead of storing one: a repeated
// Zxx then comes from a stored Zxx of the same channel, which the visitor
// sees, so clearing the stored ones clears the repeats.
constexpr size_t itCountsOffset = 0x20;
constexpr size_t itOrdersOffset = 0xC0;
constexpr size_t itPatternHeaderLength = 8;
constexpr int32_t itChannelSlots = 128;  // MPTM's 7-bit channel numbers

bool walkItPattern(Stretch data, int32_t pattern, int32_t rows, PatternCellVisitor& visitor)
{
    ByteReader& in = data.in;
    uint8_t lastMask[itChannelSlots] = {};
    int32_t row = 0;
    // Data that ends early leaves the remaining rows empty.
    while (row < rows && in.remaining()) {
        const uint8_t lead = in.get8();
        if (!lead) {
            ++row;
            continue;
        }
        const int32_t channel = std::max(0, (lead & 0x7F) - 1);
        if (lead & 0x80) {
            lastMask[channel] = in.get8();
            if (!in.ok)
                return false;
        }
        const uint8_t mask = lastMask[channel];
        if (mask & 0x01) in.skip(1);  // note
        if (mask & 0x02) in.skip(1);  // instrument
        if (mask & 0x04) in.skip(1);  // volume column
        const bool hasEffect = mask & 0x08;
        const size_t effect = data.fileOffset();
        if (hasEffect)
            in.skip(2);
        if (!in.ok)
            return false;
        if (hasEffect)
            visitor.cell(pattern, row, channel, effect, effect + 1);
    }
    return true;
}

bool walkIt(const std::vector<uint8_t>& bytes, PatternCellVisitor& visitor)
{
    ByteReader in = readerAtCounts(bytes, itOrdersOffset, itCountsOffset);
    const size_t orders = in.u16le();
    const size_t instruments = in.u16le();
    const size_t samples = in.u16le();
    const int32_t patterns = in.u16le();
    ByteReader offsets =
        takeOffsetTable(in, itOrdersOffset + orders + 4 * (instruments + samples), 4, patterns);
    if (!in.ok)
        return false;
    for (int32_t pattern = 0; pattern < patterns; ++pattern) {
        const uint32_t at = offsets.u32le();
        if (!at)
            continue;  // an empty pattern
        in.seek(at);
        const uint16_t length = in.u16le();
        const int32_t rows = in.u16le();
        in.skip(itPatternHeaderLength - 4);
        const uint8_t* first = in.take(length);
        if (!in.ok || !walkItPattern(Stretch(bytes, first, length), pattern, rows, visitor))
            return false;
    }
    return true;
}

// S3M:
//   offset size field
//     0x20    2 orders
//     0x22    2 instruments
//     0x24    2 patterns
//     0x2C    4 "SCRM"
//     0x60      the orders (a byte each), then a 2-byte offset per
//               instrument and per pattern, in 16-byte units (0: an empty
//               pattern)
// A pattern starts with its length (2 bytes), which players do not rely on,
// then 64 rows of cells, each led by a byte with the channel and flags for
// the fields that follow, a 0 ending each row; it may run to the file's end.
constexpr size_t s3mCountsOffset = 0x20;
constexpr size_t s3mHeaderLength = 0x60;
constexpr size_t s3mOffsetUnit = 16;
constexpr int32_t s3mRows = 64;

bool walkS3mPattern(Stretch data, int32_t pattern, PatternCellVisitor& visitor)
{
    ByteReader& in = data.in;
    for (int32_t row = 0; row < s3mRows && in.remaining();) {
        const uint8_t lead = in.get8();
        if (!lead) {
            ++row;
            continue;
        }
        if (lead & 0x20) in.skip(2);  // note and instrument
        if (lead & 0x40) in.skip(1);  // volume
        const bool hasEffect = lead & 0x80;
        const size_t effect = data.fileOffset();
        if (hasEffect)
            in.skip(2);
        if (!in.ok)
            return false;
        if (hasEffect)
            visitor.cell(pattern, row, lead & 0x1F, effect, effect + 1);
    }
    return true;
}

bool walkS3m(const std::vector<uint8_t>& bytes, PatternCellVisitor& visitor)
{
    ByteReader in = readerAtCounts(bytes, s3mHeaderLength, s3mCountsOffset);
    const size_t orders = in.u16le();
    const size_t instruments = in.u16le();
    const int32_t patterns = in.u16le();
    ByteReader offsets = takeOffsetTable(in, s3mHeaderLength + orders + 2 * instruments, 2, patterns);
    if (!in.ok)
        return false;
    for (int32_t pattern = 0; pattern < patterns; ++pattern) {
        const size_t at = size_t(offsets.u16le()) * s3mOffsetUnit;
        if (!at)
            continue;  // an empty pattern
        in.seek(at + 2);
        if (!in.ok)
            return false;
        const size_t rest = in.remaining();
        if (!walkS3mPattern(Stretch(bytes, in.take(rest), rest), pattern, visitor))
            return false;
    }
    return true;
}

}  // namespace

bool walkPatternCells(const std::vector<uint8_t>& bytes, PatternCellVisitor& visitor)
{
    if (startsWith(bytes, 0, "Extended Module: "))
        return walkXm(bytes, visitor);
    if (startsWith(bytes, 0, "IMPM"))
        return walkIt(bytes, visitor);
    if (startsWith(bytes, 0x2C, "SCRM"))
        return walkS3m(bytes, visitor);
    return false;
}
