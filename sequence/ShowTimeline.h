#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/SoundSong.h"

class MusicPlayer;

// The show's timeline: every sync value the module sends, the module frame it
// arrives at, the frame step that handles it and what it does there. The
// player's seeking, the capture and the authoring tools all read the show's
// time from here, so they agree with each other and with the player.
//
// The player handles the values that arrived since its last frame step all
// together, before that step, in the scene that is current at it; a value 0
// only asks for the move to the next scene, which that step makes. So a Z00
// and another value that arrive before the same step (at the least, two
// commands of one row) both run the lists of the scene being left, and two
// Z00 before one step move the show on by one scene.
class ShowTimeline {
public:
    // Module frames per second of every render of the show.
    static constexpr int32_t rate = 44100;
    // Steps of a show without a frame rate: the player's steps then fall
    // anywhere between rows, so each row that sends values is a step of its own.
    static constexpr int byRow = 0;

    // What a value 0 does at its step.
    enum class SceneMove {
        None,       // not a value 0, or one after the end of the show
        ToNext,     // the step moves the show to the next scene of the order
        Repeated,   // an earlier value 0 already asked the same step to move on
        EndsShow,   // the move would pass the order's last scene: the show ends
    };

    struct Entry {
        SyncEvent sync;         // where the command is, and the module frame it arrives at
        uint8_t value = 0;      // the low 8 bits of its parameter, all the player keeps
        int64_t step = 0;       // the frame step that handles it (byRow: its arrival frame)
        int32_t slot = -1;      // order slot of the scene whose lists it runs; -1 for none
        SceneMove move = SceneMove::None;
    };

    // The order slot current from one step to the next.
    struct SceneBand {
        int32_t slot;
        int64_t firstStep;
        int64_t endStep;  // the step that leaves it; -1 while it stays to the end
    };

    enum class ModuleRead { Read, CannotRead, NotAModule };
    // Reads the module at `path` (as scripts spell it, like the player) and
    // lists its sync values; a module that does not read leaves the timeline
    // empty.
    ModuleRead readModule(const std::string& path);
    // readModule, unless `path` holds the same bytes as the module `earlier`
    // was read from: its values are then taken over without rendering again.
    ModuleRead readModuleAgain(const std::string& path, const ShowTimeline& earlier);
    // Lists the sync values of `song`, rendering it silently to its end.
    void listSyncs(SoundSong& song);
    // Lists `events` (in arrival order) of a module `frames` module frames long.
    void setSyncs(const std::vector<SyncEvent>& events, uint64_t frames);
    // Takes `starts` (seconds, one an order entry) as where the module's
    // order entries start, after setSyncs; the song never reaches those
    // without a time of 0 or more, or past its end, so they are left out.
    void setOrderStarts(std::vector<double> starts);
    // Works out the steps and scenes of every value, for a show stepped at
    // `fps` frames per second (or byRow) whose order holds `sceneCount`
    // scenes (0: an empty order, where no list runs and a move ends the show).
    void plan(int fps, int32_t sceneCount);

    const std::vector<Entry>& entries() const { return list; }
    // When each entry of the module's order starts, in seconds, in order.
    const std::vector<double>& orderStarts() const { return patternStarts; }
    std::vector<SceneBand> sceneBands() const;
    bool empty() const { return list.empty(); }
    // Module frames the module plays before it ends.
    uint64_t moduleFrames() const { return songFrames; }
    double lengthSeconds() const { return double(songFrames) / rate; }
    int framesPerSecond() const { return fps; }
    // When step `step` is made, in seconds from the start of playback.
    double secondsOfStep(int64_t step) const;
    // The step whose value 0 passes the order's last scene, so the show ends
    // there; -1 when no value ends it.
    int64_t endStep() const;
    // Frames the show plays at the planned rate (at byRow: module frames):
    // up to the module's end or through the step that ends the show,
    // whichever comes first; -1 when no module was listed and no value ends
    // the show.
    int64_t framesOfShow() const;
    // The start, in seconds, of the scene `offset` bands away (-1 the one
    // before, 0 this one, 1 the next; clamped to the first and the last) from
    // the one playing at `seconds`; 0 when no scene plays.
    double sceneStartFrom(double seconds, int32_t offset) const;
    // The start, in seconds, of the next order entry after `seconds`
    // (direction 1; the module's end after the last), or of the one before
    // the entry playing at `seconds` (-1; 0 before the first). An entry's own
    // start counts as the one before only once it has played half a second:
    // going back just after going back lands on the entry before, not on the
    // same start again. Without order starts: a second on or back.
    double patternStartFrom(double seconds, int direction) const;
    // Index of the first entry that arrives after module frame `frame`.
    size_t firstEntryAfter(uint64_t frame) const;

private:
    int64_t stepOf(uint64_t arrival) const;
    int stepsPerSecond() const { return fps == byRow ? rate : fps; }

    ModuleRead readBytes(std::vector<uint8_t> bytes);

    std::vector<Entry> list;
    std::vector<double> patternStarts;
    std::vector<uint8_t> moduleBytes;  // the module the values were read from
    uint64_t songFrames = 0;
    bool moduleListed = false;  // songFrames is a module's length, even 0
    int fps = byRow;
    int32_t scenes = 0;
};

// Module frames a show stepped at `fps` frames per second has rendered when
// frame `frame` starts. Counting from the start every time carries the
// fraction when the rate is no multiple of the frame rate.
inline uint64_t moduleFramesBefore(int64_t frame, int fps)
{
    return uint64_t(frame) * ShowTimeline::rate / uint64_t(fps);
}

// Frames at `fps` that hold some of a module `moduleFrames` module frames
// long: the last one holds its last module frame, and a module that ends on
// a frame's boundary has no frame after it.
inline int64_t framesOfModule(uint64_t moduleFrames, int fps)
{
    return int64_t((moduleFrames * uint64_t(fps) + ShowTimeline::rate - 1) / ShowTimeline::rate);
}

// Hands a timeline's values to a music player's queue in arrival order, as
// the module's sync callback would, for a show whose time is counted rather
// than played: the capture, and a player that seeks.
class TimelineCursor {
public:
    explicit TimelineCursor(const ShowTimeline& source) : timeline(source) {}

    // Queues every value that arrives up to module frame `frame` and was not
    // queued yet.
    void queueArrivedBy(uint64_t frame, MusicPlayer& music);
    // Goes on after module frame `frame`: the values up to it count as handled.
    void moveAfter(uint64_t frame) { next = timeline.firstEntryAfter(frame); }
    // The entry the next value comes from; entries().size() once all are queued.
    size_t nextEntry() const { return next; }

private:
    const ShowTimeline& timeline;
    size_t next = 0;
};
