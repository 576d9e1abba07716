#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct openmpt_module;
class SoundSong;

// Called on the rendering thread once for every Zxx command of a row that
// starts to play, with the command's parameter and the context given when the
// callback was set (whatever object the commands go to).
using SyncCallback = void (*)(void* context, SoundSong* song, int parameter);

// One Zxx cell of the pattern data.
struct SyncCommand {
    int32_t channel;
    int32_t parameter;
};

// One Zxx as the sync callback would get it, with where it lies in the song
// and the module frame at which the callback would fire.
struct SyncEvent {
    uint64_t frame;
    int32_t order;
    int32_t pattern;
    int32_t row;
    int32_t channel;
    int32_t parameter;
};

// Where a module's Zxx commands are: for each pattern and row, its Zxx cells
// in channel order. Read once at load so the audio thread only looks up.
class SyncCommandTable {
public:
    explicit SyncCommandTable(openmpt_module* module);

    // The Zxx cells of a row; empty for rows without any, or out of range.
    const std::vector<SyncCommand>& at(int32_t pattern, int32_t row) const;
    size_t size() const { return commandCount; }
    int32_t patternCount() const { return static_cast<int32_t>(rows.size()); }
    int32_t rowCount(int32_t pattern) const { return static_cast<int32_t>(rows[pattern].size()); }

private:
    std::vector<std::vector<std::vector<SyncCommand>>> rows;  // [pattern][row]
    // Answer for rows without Zxx; a member rather than a static, since the
    // audio thread may still look rows up while statics are torn down.
    std::vector<SyncCommand> noCommands;
    size_t commandCount = 0;
};

// The offsets of the effect and parameter bytes that hold the cells `table`
// lists, in the pattern data of an XM, IT, MPTM or S3M file. Returns false
// (leaving `offsets` as it is) when the bytes are none of these files or their
// patterns cannot be walked without reading past the data. Other formats (for
// one, MO3, whose data is compressed) are not walked.
bool findSyncCommandBytes(const std::vector<uint8_t>& bytes, const SyncCommandTable& table,
                          std::vector<size_t>& offsets);

// Clears those bytes, so that a player of the result hears no Zxx at all.
// Returns false (leaving the bytes as they are) when findSyncCommandBytes does.
bool blankSyncCommands(std::vector<uint8_t>& bytes, const SyncCommandTable& table);

// A loaded module: renders its audio and reports its Zxx commands as their
// rows start to play. Zxx stays a pure sync command: the audio comes from a
// copy of the module without its Zxx cells where the format allows it, since
// the library otherwise plays them as filter macros.
class SoundSong {
public:
    // Longest stretch rendered between two looks at the playing row: shorter
    // than the shortest row a tempo of 255 allows (432 frames at 44.1 kHz), so
    // no row passes unseen, and it keeps a sync at most 2.9 ms late at
    // 44.1 kHz. Halving it would halve the lateness but double the calls into
    // the library, which then costs over a tenth more than rendering alone.
    static constexpr size_t syncChunkFrames = 128;

    // None when the bytes are no module the library can read.
    static std::unique_ptr<SoundSong> fromBytes(const std::vector<uint8_t>& bytes);
    ~SoundSong();
    SoundSong(const SoundSong&) = delete;
    SoundSong& operator=(const SoundSong&) = delete;

    // Fills `frames` interleaved 16-bit stereo frames at `rate` Hz, calling
    // the sync callback for each Zxx of every row that starts on the way.
    // After the end of the module the rest is silence. Returns the number of
    // module frames (the rest being silence).
    size_t render(int16_t* out, size_t frames, int32_t rate);
    // Rows are reported only while a callback is set; the row playing when
    // one is set counts as a new row. Not while another thread renders the
    // song: SoundSystem sets it under the lock its rendering takes, so the
    // callback and its context change together.
    void setSyncCallback(SyncCallback callback, void* context = nullptr)
    {
        syncCallback = callback;
        syncContext = context;
    }
    // The pattern and row playing now.
    void currentPlace(int32_t& pattern, int32_t& row) const;
    // The tempo the module is playing at now, in BPM.
    int32_t currentTempo() const;
    bool finished() const { return ended.load(); }
    // Frames of module audio rendered so far.
    uint64_t renderedFrames() const { return framesRendered.load(); }
    // Moves to `seconds` from the start, counting the module frames of `rate`
    // Hz before it as rendered. The row found there counts as seen, so its
    // commands are not reported again: whoever seeks has handled them.
    void seek(double seconds, int32_t rate);
    // When each entry of the order starts playing, in seconds from the start
    // (as the library reckons it); moves the song, so ask before playing or
    // after the end.
    std::vector<double> orderStartSeconds();
    // Playing time of the whole module in seconds, as the library reckons it.
    double lengthSeconds() const;
    // Renders from now on without the library's dither, whose noise is seeded
    // at random: the same module then gives the same samples every run.
    void renderWithoutDither();
    // Whether the audio comes from a copy without Zxx cells.
    bool playsWithoutSyncCommands() const { return audibleIsBlanked; }
    const SyncCommandTable& syncCommands() const { return *table; }

    // Renders the rest of the module at `rate` Hz into a scratch buffer, as
    // fast as it goes and with no sound device, and lists every Zxx that the
    // sync callback would get on the way, in the same order and with the same
    // row tracking as render(). For authoring tools: the song is at its end
    // afterwards, and the sync callback is not called.
    std::vector<SyncEvent> renderSyncTimeline(int32_t rate);

private:
    // Where the song stands when a row starts to play.
    struct RowStart {
        int32_t order;
        int32_t pattern;
        int32_t row;
    };

    // Renders up to `frames` in stretches that end on multiples of
    // syncChunkFrames, calling afterChunk() at each such end; stops at the
    // module's end.
    // Returns the module frames rendered.
    template <typename AfterChunk>
    size_t renderChunks(int16_t* out, size_t frames, int32_t rate, AfterChunk afterChunk);
    // True, with its place, when the row playing now is not the one seen last.
    bool rowStarted(RowStart& start);
    SoundSong(openmpt_module* audible, std::unique_ptr<SyncCommandTable> table, bool blanked);
    void reportRowIfNew();

    openmpt_module* module;  // the one that plays; ours
    std::unique_ptr<SyncCommandTable> table;
    bool audibleIsBlanked;
    SyncCallback syncCallback = nullptr;
    void* syncContext = nullptr;  // handed back to syncCallback, not ours
    std::atomic<bool> ended{false};
    std::atomic<uint64_t> framesRendered{0};
    int32_t lastOrder = -1;
    int32_t lastRow = -1;
};
