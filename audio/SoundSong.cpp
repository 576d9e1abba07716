#include "audio/SoundSong.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <array>
#include <string>

#include "audio/PatternWalk.h"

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

bool listsChannel(const std::vector<SyncCommand>& commands, int32_t channel)
{
    return std::any_of(commands.begin(), commands.end(),
                       [channel](const SyncCommand& c) { return c.channel == channel; });
}

// Collects the offsets of the effect and parameter bytes of the cells that
// the table lists, while a walker reads a file's patterns.
class SyncBytes : public PatternCellVisitor {
public:
    SyncBytes(const SyncCommandTable& commands, std::vector<size_t>& found)
        : table(commands), offsets(found)
    {
    }

    void cell(int32_t pattern, int32_t row, int32_t channel, size_t effect, size_t parameter) override
    {
        if (!listsChannel(table.at(pattern, row), channel))
            return;
        if (effect) offsets.push_back(effect);
        if (parameter) offsets.push_back(parameter);
    }

private:
    const SyncCommandTable& table;
    std::vector<size_t>& offsets;
};

}  // namespace

bool findSyncCommandBytes(const std::vector<uint8_t>& bytes, const SyncCommandTable& table,
                          std::vector<size_t>& offsets)
{
    std::vector<size_t> found;
    SyncBytes visitor(table, found);
    const bool walked = walkPatternCells(bytes, visitor);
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
        // Stretches end on multiples of syncChunkFrames from the song's start
        // whatever the callers ask for at a time, so a row is seen at the same
        // module frame by the sound device, a capture's frame-sized renders
        // and the timeline's long ones.
        const size_t toBoundary = syncChunkFrames - size_t(framesRendered.load() % syncChunkFrames);
        const size_t want = std::min(toBoundary, frames - done);
        const size_t got = openmpt_module_read_interleaved_stereo(module, rate, want, out + 2 * done);
        done += got;
        framesRendered.fetch_add(got);
        if (got < want) {
            // The module ended inside this stretch; the library's position now
            // points where it would start over, which is no row that played.
            ended.store(true);
            break;
        }
        if (framesRendered.load() % syncChunkFrames == 0)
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
    if (!syncCallback)
        return;
    RowStart start;
    if (!rowStarted(start))
        return;
    for (const SyncCommand& command : table->at(start.pattern, start.row))
        syncCallback(syncContext, this, command.parameter);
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

void SoundSong::currentPlace(int32_t& pattern, int32_t& row) const
{
    pattern = openmpt_module_get_current_pattern(module);
    row = openmpt_module_get_current_row(module);
}

int32_t SoundSong::currentTempo() const
{
    return openmpt_module_get_current_tempo(module);
}

void SoundSong::seek(double seconds, int32_t rate)
{
    const double length = lengthSeconds();
    const double target = seconds < 0.0 ? 0.0 : (seconds > length ? length : seconds);
    openmpt_module_set_position_seconds(module, target);
    ended.store(target >= length);
    // Counted as if rendered from the start, so the stretches stay on the
    // same module frames.
    framesRendered.store(uint64_t(target * rate));
    lastOrder = openmpt_module_get_current_order(module);
    lastRow = openmpt_module_get_current_row(module);
}

std::vector<double> SoundSong::orderStartSeconds()
{
    std::vector<double> starts;
    const int32_t orders = openmpt_module_get_num_orders(module);
    for (int32_t order = 0; order < orders; ++order)
        starts.push_back(openmpt_module_set_position_order_row(module, order, 0));
    return starts;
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
