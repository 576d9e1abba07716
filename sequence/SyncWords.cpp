/*
 * Puts a planned timeline entry into words, either as a full description or as a short label. The
 * description joins the scene move, the overlay effect and the scene list the value runs, while
 * the label keeps only the first that applies. Both read the slot and move that ShowTimeline::plan
 * worked out, so the scene names must be of the same order it planned for.
 */
#include "sequence/SyncWords.h"

#include <cstdio>
#include <utility>

#include "sequence/DemoSequence.h"
#include "sequence/ScreenOverlay.h"

// An empty vector still counts as known: it is an order without scenes, which listRun words
// differently from an unknown order.
SyncWords::SyncWords(std::vector<std::string> sceneNames)
    : names(std::move(sceneNames)), known(true)
{
}

const std::string* SyncWords::nameOf(int32_t slot) const
{
    if (slot < 0 || size_t(slot) >= names.size())
        return nullptr;
    return &names[size_t(slot)];
}

std::string SyncWords::sceneLabel(int32_t slot) const
{
    const std::string* name = nameOf(slot);
    if (!name)
        return "no scene";
    return name->empty() ? "the unnamed scene" : "\"" + *name + "\"";
}

std::string SyncWords::sceneName(int32_t slot) const
{
    const std::string* name = nameOf(slot);
    if (!name)
        return "slot " + std::to_string(slot);
    return name->empty() ? "unnamed" : *name;
}

std::string SyncWords::command(uint8_t value)
{
    // Room for Z, two hex digits and the terminator: 10 gives "Z0A".
    char text[8];
    std::snprintf(text, sizeof text, "Z%02X", unsigned(value));
    return text;
}

// A value 0's move; which one it is needs the order.
std::string SyncWords::sceneChange(const ShowTimeline::Entry& entry) const
{
    std::string change = "scene change";
    if (!known)
        return change;
    switch (entry.move) {
    case ShowTimeline::SceneMove::ToNext:
        // The entry's slot is the scene being left, so a move from slot 2 names slot 3.
        change += " to " + sceneLabel(entry.slot + 1) + " (slot " + std::to_string(entry.slot + 1) + ")";
        break;
    case ShowTimeline::SceneMove::EndsShow: change += ": end of the show"; break;
    case ShowTimeline::SceneMove::Repeated:
        change += ": already asked for at this step, so no second one";
        break;
    case ShowTimeline::SceneMove::None: break;
    }
    return change;
}

// The "on sync" list the value runs, and the scene whose list it is.
std::string SyncWords::listRun(const ShowTimeline::Entry& entry) const
{
    const std::string runs = "runs on sync " + std::to_string(entry.value);
    if (!known)
        return runs;
    // Tested before the slot, because plan gives every entry of an empty order slot -1, which
    // would otherwise read as after the end.
    if (names.empty())
        return runs + ": no current scene (empty order)";
    if (entry.slot < 0)
        return "after the end of the show";
    return runs + " of " + sceneLabel(entry.slot);
}

std::string SyncWords::whatItDoes(const ShowTimeline::Entry& entry) const
{
    std::string does;
    if (entry.value == 0)
        does = sceneChange(entry) + "; ";
    if (const char* trigger = ScreenOverlay::triggerName(overlayTrigger(entry.value)))
        does += std::string(trigger) + "; ";
    return does + listRun(entry);
}

std::string SyncWords::tickLabel(const ShowTimeline::Entry& entry) const
{
    const std::string named = command(entry.value);
    if (entry.value == 0) {
        if (!known)
            return named + " scene change";
        switch (entry.move) {
        case ShowTimeline::SceneMove::ToNext: return named + " to " + sceneName(entry.slot + 1);
        case ShowTimeline::SceneMove::EndsShow: return named + " end of show";
        case ShowTimeline::SceneMove::Repeated: return named + " repeated";
        // A planned value 0 has no move only once the show has ended.
        case ShowTimeline::SceneMove::None: return named + " after the end";
        }
    }
    if (const char* trigger = ScreenOverlay::triggerName(overlayTrigger(entry.value)))
        return named + " " + trigger;
    return named + " on sync " + std::to_string(entry.value);
}
