#include "audio/SoundSong.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

openmpt_module* createModule(const std::vector<uint8_t>& bytes)
{
    // Silent logging: the player writes nothing to standard error but the
    // video-mode failure.
    return openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                              nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                              nullptr, nullptr);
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
    // The effect letter as the library shows it, so the table does not depend
    // on the library's internal command numbers.
    const int32_t channels = openmpt_module_get_num_channels(module);
    rows.resize(std::max(0, openmpt_module_get_num_patterns(module)));
    for (int32_t pattern = 0; pattern < patternCount(); ++pattern) {
        rows[pattern].resize(std::max(0, openmpt_module_get_pattern_num_rows(module, pattern)));
        for (int32_t row = 0; row < rowCount(pattern); ++row) {
            for (int32_t channel = 0; channel < channels; ++channel) {
                if (cellText(module, pattern, row, channel, OPENMPT_MODULE_COMMAND_EFFECT) != "Z")
                    continue;
                const std::string parameter =
                    cellText(module, pattern, row, channel, OPENMPT_MODULE_COMMAND_PARAMETER);
                rows[pattern][row].push_back(
                    {channel, static_cast<int32_t>(std::strtol(parameter.c_str(), nullptr, 16))});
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

// --- XM pattern data ---------------------------------------------------------

namespace {

constexpr char xmSignature[] = "Extended Module: ";
constexpr size_t xmHeaderSizeOffset = 60;
constexpr size_t xmChannelsOffset = 68;
constexpr size_t xmPatternsOffset = 70;

uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

uint16_t readLe16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool listsChannel(const std::vector<SyncCommand>& commands, int32_t channel)
{
    return std::any_of(commands.begin(), commands.end(),
                       [channel](const SyncCommand& c) { return c.channel == channel; });
}

// Where the effect and parameter bytes of one cell are, if it has them.
struct CellFields {
    size_t effect = 0;     // 0: not stored
    size_t parameter = 0;  // 0: not stored
    size_t end = 0;        // first byte after the cell
};

// A packed cell starts with a flag byte (high bit set) that says which of the
// five fields follow; otherwise all five are stored.
CellFields readCell(const std::vector<uint8_t>& bytes, size_t at)
{
    CellFields cell;
    const uint8_t first = bytes[at];
    if (!(first & 0x80)) {
        cell.effect = at + 3;
        cell.parameter = at + 4;
        cell.end = at + 5;
        return cell;
    }
    size_t next = at + 1;
    if (first & 0x01) ++next;  // note
    if (first & 0x02) ++next;  // instrument
    if (first & 0x04) ++next;  // volume column
    if (first & 0x08) cell.effect = next++;
    if (first & 0x10) cell.parameter = next++;
    cell.end = next;
    return cell;
}

// Blanks the listed cells of one pattern's data in [begin, end); false when
// the data runs past its end.
bool blankPattern(std::vector<uint8_t>& bytes, size_t begin, size_t end, int32_t pattern,
                  int32_t rows, int32_t channels, const SyncCommandTable& table)
{
    size_t at = begin;
    for (int32_t row = 0; row < rows; ++row) {
        const std::vector<SyncCommand>& commands = table.at(pattern, row);
        for (int32_t channel = 0; channel < channels; ++channel) {
            if (at >= end)
                return false;
            const CellFields cell = readCell(bytes, at);
            if (cell.end > end)
                return false;
            if (listsChannel(commands, channel)) {
                if (cell.effect) bytes[cell.effect] = 0;
                if (cell.parameter) bytes[cell.parameter] = 0;
            }
            at = cell.end;
        }
    }
    return true;
}

}  // namespace

bool blankXmSyncCommands(std::vector<uint8_t>& bytes, const SyncCommandTable& table)
{
    const size_t signatureLength = sizeof xmSignature - 1;
    if (bytes.size() < xmPatternsOffset + 2 ||
        std::memcmp(bytes.data(), xmSignature, signatureLength) != 0)
        return false;
    std::vector<uint8_t> edited = bytes;
    const int32_t channels = readLe16(edited, xmChannelsOffset);
    const int32_t patterns = readLe16(edited, xmPatternsOffset);
    size_t at = xmHeaderSizeOffset + size_t(readLe32(edited, xmHeaderSizeOffset));
    for (int32_t pattern = 0; pattern < patterns; ++pattern) {
        if (at + 9 > edited.size())
            return false;
        const size_t headerLength = readLe32(edited, at);
        const int32_t rows = readLe16(edited, at + 5);
        const size_t dataLength = readLe16(edited, at + 7);
        const size_t data = at + headerLength;
        if (headerLength < 9 || data + dataLength > edited.size())
            return false;
        // A pattern without data is empty: nothing to blank.
        if (dataLength && !blankPattern(edited, data, data + dataLength, pattern, rows, channels, table))
            return false;
        at = data + dataLength;
    }
    bytes.swap(edited);
    return true;
}

// --- SoundSong ---------------------------------------------------------------

std::unique_ptr<SoundSong> SoundSong::fromBytes(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    openmpt_module* original = createModule(bytes);
    if (!original)
        return nullptr;
    auto table = std::make_unique<SyncCommandTable>(original);

    openmpt_module* audible = nullptr;
    if (table->size() > 0) {
        std::vector<uint8_t> blanked = bytes;
        if (blankXmSyncCommands(blanked, *table))
            audible = createModule(blanked);
    }
    const bool blanked = audible != nullptr;
    if (blanked)
        openmpt_module_destroy(original);
    else
        audible = original;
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

size_t SoundSong::render(int16_t* out, size_t frames, int32_t rate)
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
        reportRowIfNew();
    }
    std::fill(out + 2 * done, out + 2 * frames, int16_t(0));
    return done;
}

void SoundSong::reportRowIfNew()
{
    const SyncCallback callback = syncCallback.load();
    if (!callback)
        return;
    const int32_t order = openmpt_module_get_current_order(module);
    const int32_t row = openmpt_module_get_current_row(module);
    if (order == lastOrder && row == lastRow)
        return;
    lastOrder = order;
    lastRow = row;
    const int32_t pattern = openmpt_module_get_current_pattern(module);
    for (const SyncCommand& command : table->at(pattern, row))
        callback(this, command.parameter);
}

int32_t SoundSong::currentTempo() const
{
    return openmpt_module_get_current_tempo(module);
}
