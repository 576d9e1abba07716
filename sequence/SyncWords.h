#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sequence/ShowTimeline.h"

// What the show does with each value of its timeline, in words: one wording
// for sync_timeline's listing and picture and for the authoring display, so
// that they name the scenes and the moves alike. The scenes go by the order's
// names; without a known order (no globals file read) no scene is named.
class SyncWords {
public:
    // The order is not known.
    SyncWords() = default;
    // The order's names slot by slot, "" for a scene without one.
    explicit SyncWords(std::vector<std::string> sceneNames);

    bool orderKnown() const { return known; }
    // The scene of order slot `slot` in a sentence: its name in quotes, "the
    // unnamed scene", or "no scene" for a slot the order does not hold (as
    // -1, the slot of no scene, or one after its last scene).
    std::string sceneLabel(int32_t slot) const;
    // The same scene where room is short (a band, a tick): the bare name,
    // "unnamed", or "slot N" for a slot the order does not hold.
    std::string sceneName(int32_t slot) const;
    // What the show does with `entry`'s value, in full: the scene change, the
    // overlay trigger and the "on sync" list it runs, with the scenes named.
    std::string whatItDoes(const ShowTimeline::Entry& entry) const;
    // `entry`'s command and, in a few words, what it does ("Z01 white flash").
    std::string tickLabel(const ShowTimeline::Entry& entry) const;
    // The module's command that sends `value`: "Z1B" for 27.
    static std::string command(uint8_t value);

private:
    const std::string* nameOf(int32_t slot) const;
    std::string sceneChange(const ShowTimeline::Entry& entry) const;
    std::string listRun(const ShowTimeline::Entry& entry) const;

    std::vector<std::string> names;
    bool known = false;
};
