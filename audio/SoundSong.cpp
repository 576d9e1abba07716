#include "audio/SoundSong.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

enum class Samples { load, skip };

openmpt_module* createModule(const std::vector<uint8_t>& bytes, Samples samples = Samples::load)
{
    const openmpt_module_initial_ctl skipSamples[] = {{"load.skip_samples", "1"}, {nullptr, nullptr}};
    // Silent logging: the player writes nothing to standard error but the
    // video-mode failure.
    return openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, samples == Samples::skip ? skipSamples : nullptr);
}

// The text the library shows for one field of a cell.
std::string cellText(openmpt_module* module, int32_t pattern, int32_t row, int32_t channel,
                     int command)
{
    const char* text =
        openmpt_module_format_pattern_row_channel_command(module, pattern, row, channel, command);
    std::string copy = text ? text : "";
    openmpt_free_string(text);
    return copy;
}

}  // namespace

// --- SyncCommandTable --------------------------------------------------------

SyncCommandTable::SyncCommandTable(openmpt_module* module)
{
    // Cells are read as the library's effect numbers, without text. Which
    // number is Z depends on the library and the format, so the letter of
    // each number met is asked once, through the text of the first cell with it.
    enum class Letter : uint8_t { unknown, z, other };
    std::array<Letter, 256> letters;
    letters.fill(Letter::unknown);
    const int32_t channels = openmpt_module_get_num_channels(module);
    rows.resize(std::max(0, openmpt_module_get_num_patterns(module)));
    for (int32_t pattern = 0; pattern < patternCount(); ++pattern) {
        rows[pattern].resize(std::max(0, openmpt_module_get_pattern_num_rows(module, pattern)));
        for (int32_t row = 0; row < rowCount(pattern); ++row) {
            for (int32_t channel = 0; channel < channels; ++channel) {
                const uint8_t effect = openmpt_module_get_pattern_row_channel_command(
                    module, pattern, row, channel, OPENMPT_MODULE_COMMAND_EFFECT);
                if (!effect)
                    continue;
                if (letters[effect] == Letter::unknown)
                    letters[effect] = cellText(module, pattern, row, channel,
                                               OPENMPT_MODULE_COMMAND_EFFECT) == "Z"
                                          ? Letter::z
                                          : Letter::other;
                if (letters[effect] != Letter::z)
                    continue;
                const uint8_t parameter = openmpt_module_get_pattern_row_channel_command(
                    module, pattern, row, channel, OPENMPT_MODULE_COMMAND_PARAMETER);
                rows[pattern][row].push_back({channel, parameter});
                ++commandCount;
            }
        }
    }
}

const std::vector<SyncCommand>& SyncCommandTable::at(int32_t pattern, int32_t row) const
{
    if (pattern < 0 || pattern >= patternCount() || row < 0 || row >= rowCount(pattern))
        return noCommands;
    return rows[pattern][row];
}

// --- Pattern data of the files ----------------------------------------------

namespace {

uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

uint16_t readLe16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool startsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text)
{
    const size_t length = std::strlen(text);
    return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

bool listsChannel(const std::vector<SyncCommand>& commands, int32_t channel)
{
    return std::any_of(commands.begin(), commands.end(),
                       [channel](const SyncCommand& c) { return c.channel == channel; });
}

// Collects the offsets of the effect and parameter bytes of the cells that
// the table lists, while a walker reads a file's patterns.
struct SyncBytes {
    const SyncCommandTable& table;
    std::vector<size_t>& offsets;

    void cell(int32_t pattern, int32_t row, int32_t channel, size_t effect, size_t parameter)
    {
        if (!listsChannel(table.at(pattern, row), channel))
            return;
        if (effect) offsets.push_back(effect);
        if (parameter) offsets.push_back(parameter);
    }
};

// XM: patterns follow the header one after the other, each with a header of
// its own. A packed cell starts with a flag byte (high bit set) that says
// which of the five fields follow; otherwise all five are stored.
constexpr size_t xmHeaderSizeOffset = 60;
constexpr size_t xmChannelsOffset = 68;
constexpr size_t xmPatternsOffset = 70;

bool walkXmPattern(const std::vector<uint8_t>& bytes, size_t begin, size_t end, int32_t pattern,
                   int32_t rows, int32_t channels, SyncBytes& found)
{
    size_t at = begin;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t channel = 0; channel < channels; ++channel) {
            if (at >= end)
                return false;
            const uint8_t first = bytes[at];
            size_t effect = 0, parameter = 0, next = at + 1;
            if (!(first & 0x80)) {
                effect = at + 3;
                parameter = at + 4;
                next = at + 5;
            } else {
                if (first & 0x01) ++next;  // note
                if (first & 0x02) ++next;  // instrument
                if (first & 0x04) ++next;  // volume column
                if (first & 0x08) effect = next++;
                if (first & 0x10) parameter = next++;
            }
            if (next > end)
                return false;
            found.cell(pattern, row, channel, effect, parameter);
            at = next;
        }
    }
    return true;
}

bool walkXm(const std::vector<uint8_t>& bytes, SyncBytes& found)
{
    if (bytes.size() < xmPatternsOffset + 2)
        return false;
    const int32_t channels = readLe16(bytes, xmChannelsOffset);
    const int32_t patterns = readLe16(bytes, xmPatternsOffset);
    size_t at = xmHeaderSizeOffset + size_t(readLe32(bytes, xmHeaderSizeOffset));
    for (int32_t pattern = 0; pattern < patterns; ++pattern) {
        if (at + 9 > bytes.size())
            return false;
        const size_t headerLength = readLe32(bytes, at);
        const int32_t rows = readLe16(bytes, at + 5);
        const size_t dataLength = readLe16(bytes, at + 7);
        const size_t data = at + headerLength;
        if (headerLength < 9 || data + dataLength > bytes.size())
            return false;
        // A pattern without data is empty: nothing to find.
        if (dataLength && !walkXmPattern(bytes, data, data + dataLength, pattern, rows, channels, found))
            return false;
        at = data + dataLength;
    }
    return true;
}

// IT, and MPTM, which keeps IT's pattern data: a table of pattern offsets
// after the orders and the instrument and sample offsets. A packed pattern
// is a run of cells, each led by its channel number, with a 0 ending each
// row. A cell either stores a new mask of the fields that follow or reuses
// its channel's last mask. A cell may also repeat its channel's last stored
// effect instead of storing one: a repeated Zxx then comes from a stored Zxx
// of the same channel, which the table lists too, so clearing the stored
// ones clears the repeats.
constexpr size_t itOrdersOffset = 0xC0;
constexpr int32_t itChannelSlots = 128;  // MPTM's 7-bit channel numbers

bool walkItPattern(const std::vector<uint8_t>& bytes, size_t begin, size_t end, int32_t pattern,
                   int32_t rows, SyncBytes& found)
{
    uint8_t lastMask[itChannelSlots] = {};
    size_t at = begin;
    int32_t row = 0;
    // Data that ends early leaves the remaining rows empty.
    while (row < rows && at < end) {
        const uint8_t lead = bytes[at++];
        if (!lead) {
            ++row;
            continue;
        }
        const int32_t channel = std::max(0, (lead & 0x7F) - 1);
        if (lead & 0x80) {
            if (at >= end)
                return false;
            lastMask[channel] = bytes[at++];
        }
        const uint8_t mask = lastMask[channel];
        if (mask & 0x01) ++at;  // note
        if (mask & 0x02) ++at;  // instrument
        if (mask & 0x04) ++at;  // volume column
        const size_t effect = mask & 0x08 ? at : 0;
        if (effect) at += 2;
        if (at > end)
            return false;
        if (effect)
            found.cell(pattern, row, channel, effect, effect + 1);
    }
    return true;
}

bool walkIt(const std::vector<uint8_t>& bytes, SyncBytes& found)
{
    if (bytes.size() < itOrdersOffset)
        return false;
    const size_t orders = readLe16(bytes, 0x20);
    const size_t instruments = readLe16(bytes, 0x22);
    const size_t samples = readLe16(bytes, 0x24);
    const int32_t patterns = readLe16(bytes, 0x26);
    const size_t offsets = itOrdersOffset + orders + 4 * (instruments + samples);
    if (offsets + 4 * size_t(patterns) > bytes.size())
        return false;
    for (int32_t pattern = 0; pattern < patterns; ++pattern) {
        const size_t at = readLe32(bytes, offsets + 4 * size_t(pattern));
        if (!at)
            continue;  // an empty pattern
        if (at + 8 > bytes.size())
            return false;
        const size_t length = readLe16(bytes, at);
        const int32_t rows = readLe16(bytes, at + 2);
        if (at + 8 + length > bytes.size() ||
            !walkItPattern(bytes, at + 8, at + 8 + length, pattern, rows, found))
            return false;
    }
    return true;
}

// S3M: pattern offsets in 16-byte units after the orders and the instrument
// offsets; each pattern has 64 rows of cells led by a byte with the channel
// and flags for the fields that follow, a 0 ending each row.
constexpr size_t s3mHeaderLength = 0x60;
constexpr int32_t s3mRows = 64;

bool walkS3mPattern(const std::vector<uint8_t>& bytes, size_t begin, int32_t pattern, SyncBytes& found)
{
    size_t at = begin;
    for (int32_t row = 0; row < s3mRows && at < bytes.size();) {
        const uint8_t lead = bytes[at++];
        if (!lead) {
            ++row;
            continue;
        }
        if (lead & 0x20) at += 2;  // note and instrument
        if (lead & 0x40) at += 1;  // volume
        size_t effect = 0;
        if (lead & 0x80) {
            effect = at;
            at += 2;
        }
        if (at > bytes.size())
            return false;
        if (effect)
            found.cell(pattern, row, lead & 0x1F, effect, effect + 1);
    }
    return true;
}

bool walkS3m(const std::vector<uint8_t>& bytes, SyncBytes& found)
{
    if (bytes.size() < s3mHeaderLength)
        return false;
    const size_t orders = readLe16(bytes, 0x20);
    const size_t instruments = readLe16(bytes, 0x22);
    const int32_t patterns = readLe16(bytes, 0x24);
    const size_t offsets = s3mHeaderLength + orders + 2 * instruments;
    if (offsets + 2 * size_t(patterns) > bytes.size())
        return false;
    for (int32_t pattern = 0; pattern < patterns; ++pattern) {
        const size_t at = size_t(readLe16(bytes, offsets + 2 * size_t(pattern))) * 16;
        if (!at)
            continue;  // an empty pattern
        // The data follows a length, which players do not rely on.
        if (at + 2 > bytes.size() || !walkS3mPattern(bytes, at + 2, pattern, found))
            return false;
    }
    return true;
}

}  // namespace

bool findSyncCommandBytes(const std::vector<uint8_t>& bytes, const SyncCommandTable& table,
                          std::vector<size_t>& offsets)
{
    std::vector<size_t> found;
    SyncBytes visitor{table, found};
    bool walked = false;
    if (startsWith(bytes, 0, "Extended Module: "))
        walked = walkXm(bytes, visitor);
    else if (startsWith(bytes, 0, "IMPM"))
        walked = walkIt(bytes, visitor);
    else if (startsWith(bytes, 0x2C, "SCRM"))
        walked = walkS3m(bytes, visitor);
    if (walked)
        offsets.swap(found);
    return walked;
}

bool blankSyncCommands(std::vector<uint8_t>& bytes, const SyncCommandTable& table)
{
    std::vector<size_t> offsets;
    if (!findSyncCommandBytes(bytes, table, offsets))
        return false;
    for (size_t offset : offsets)
        bytes[offset] = 0;
    return true;
}

// --- SoundSong ---------------------------------------------------------------

std::unique_ptr<SoundSong> SoundSong::fromBytes(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    // The table comes from the module as written, read without its samples,
    // which are decoded only for the module that plays.
    openmpt_module* written = createModule(bytes, Samples::skip);
    if (!written)
        return nullptr;
    auto table = std::make_unique<SyncCommandTable>(written);
    openmpt_module_destroy(written);

    // Besides the caller's bytes, at most one copy of the module exists at a
    // time: the module read for the table is gone before the blanked copy is
    // made, and that copy goes as soon as the module that plays is read.
    openmpt_module* audible = nullptr;
    std::vector<size_t> syncBytes;
    bool blanked = table->size() > 0 && findSyncCommandBytes(bytes, *table, syncBytes);
    if (blanked) {
        std::vector<uint8_t> copy = bytes;
        for (size_t offset : syncBytes)
            copy[offset] = 0;
        audible = createModule(copy);
        // Not expected, as only effect bytes changed: then the module as
        // written plays, with its Zxx audible.
        blanked = audible != nullptr;
    }
    if (!audible)
        audible = createModule(bytes);
    if (!audible)
        return nullptr;
    // Stop at the end instead of starting over, so no row is reported twice.
    openmpt_module_ctl_set_text(audible, "play.at_end", "stop");
    return std::unique_ptr<SoundSong>(new SoundSong(audible, std::move(table), blanked));
}

SoundSong::SoundSong(openmpt_module* audible, std::unique_ptr<SyncCommandTable> commands,
                     bool blanked)
    : module(audible), table(std::move(commands)), audibleIsBlanked(blanked)
{
}

SoundSong::~SoundSong()
{
    openmpt_module_destroy(module);
}

template <typename AfterChunk>
size_t SoundSong::renderChunks(int16_t* out, size_t frames, int32_t rate, AfterChunk afterChunk)
{
    size_t done = 0;
    while (done < frames && !ended.load()) {
        const size_t want = std::min(syncChunkFrames, frames - done);
        const size_t got = openmpt_module_read_interleaved_stereo(module, rate, want, out + 2 * done);
        done += got;
        framesRendered.fetch_add(got);
        if (got < want) {
            // The module ended inside this stretch; the library's position now
            // points where it would start over, which is no row that played.
            ended.store(true);
            break;
        }
        afterChunk();
    }
    return done;
}

size_t SoundSong::render(int16_t* out, size_t frames, int32_t rate)
{
    const size_t done = renderChunks(out, frames, rate, [this] { reportRowIfNew(); });
    std::fill(out + 2 * done, out + 2 * frames, int16_t(0));
    return done;
}

bool SoundSong::rowStarted(RowStart& start)
{
    const int32_t order = openmpt_module_get_current_order(module);
    const int32_t row = openmpt_module_get_current_row(module);
    if (order == lastOrder && row == lastRow)
        return false;
    lastOrder = order;
    lastRow = row;
    start = {order, openmpt_module_get_current_pattern(module), row};
    return true;
}

void SoundSong::reportRowIfNew()
{
    const SyncCallback callback = syncCallback.load();
    if (!callback)
        return;
    RowStart start;
    if (!rowStarted(start))
        return;
    for (const SyncCommand& command : table->at(start.pattern, start.row))
        callback(this, command.parameter);
}

std::vector<SyncEvent> SoundSong::renderSyncTimeline(int32_t rate)
{
    // Nobody hears this render, so the cheapest interpolation will do; it
    // changes no row's timing.
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    std::vector<SyncEvent> events;
    // Long buffers mean fewer calls; the rows are still looked at after every
    // sync chunk, as when the song plays.
    constexpr size_t scratchFrames = 64 * syncChunkFrames;
    std::vector<int16_t> scratch(2 * scratchFrames);
    while (!ended.load()) {
        renderChunks(scratch.data(), scratchFrames, rate, [&] {
            RowStart start;
            if (!rowStarted(start))
                return;
            for (const SyncCommand& command : table->at(start.pattern, start.row))
                events.push_back({framesRendered.load(), start.order, start.pattern, start.row,
                                  command.channel, command.parameter});
        });
    }
    return events;
}

int32_t SoundSong::currentTempo() const
{
    return openmpt_module_get_current_tempo(module);
}

double SoundSong::lengthSeconds() const
{
    return openmpt_module_get_duration_seconds(module);
}

void SoundSong::renderWithoutDither()
{
    // An integer setting: the library takes the text form without complaint
    // and ignores it.
    openmpt_module_ctl_set_integer(module, "dither", 0);
}
