// sync_timeline: lists a module's Zxx commands in play order, with when each
// one fires and what the show does with it. The song is rendered silently
// through the player's own sound layer, so the rows and times are the ones
// the player reports; the value handling and the overlay's names come from
// the player's sequence code.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundSong.h"
#include "audio/SoundSystem.h"
#include "base/FilePath.h"
#include "sequence/DemoSequence.h"
#include "sequence/ScreenOverlay.h"
#include "ToolArguments.h"

namespace {

constexpr int32_t rate = 44100;  // the player's mixing rate

// The scene order the globals file gives, read by the player's own globals
// reader without loading the scenes: only their names matter here.
struct SceneOrder {
    std::vector<std::string> names;  // the order's scenes; "" for the unnamed head scene
    bool stoppedByLongOrder = false;  // a "scenes" line the player refuses
};

bool readSceneOrder(const std::string& path, SceneOrder& order)
{
    DemoSequence sequence;
    const DemoSequence::GlobalsRead read =
        sequence.readGlobals(path, DemoSequence::GlobalsPass::OrderOnly);
    if (read == DemoSequence::GlobalsRead::CannotOpen)
        return false;
    // The player stops reading at an over-long "scenes" line and starts no
    // scene and no music.
    order.stoppedByLongOrder = read == DemoSequence::GlobalsRead::OrderTooLong;
    if (order.stoppedByLongOrder)
        return true;
    for (const Scene* scene : sequence.order) {
        if (!scene)
            break;
        order.names.push_back(scene->name.value_or(""));
    }
    return true;
}

std::string sceneLabel(const std::string& name)
{
    return name.empty() ? "the unnamed scene" : "\"" + name + "\"";
}

void printUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: sync_timeline MODULE [GLOBALS]\n"
                 "\n"
                 "Lists the module's Zxx sync commands in the order they play, one a line:\n"
                 "seconds from the start of playback (rendered at 44.1 kHz, as the player\n"
                 "reports them), order, pattern, row, channel, value, and what the show does\n"
                 "with the value: scene change, overlay trigger, and the \"on sync\" list it\n"
                 "runs. With the show's globals file the scenes are named after its \"scenes\"\n"
                 "order, and the scene change past the last one is the end of the show.\n"
                 "Exit status 1 when a file cannot be read.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (asksForHelp(args)) {
        printUsage(stdout);
        return 0;
    }
    if (args.empty() || args.size() > 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string& modulePath = args[0];

    // Read as the player reads its module: regular files only, up to its limit.
    std::vector<uint8_t> bytes;
    const bool readable = readFileBytes(modulePath, bytes, SoundSystem::maxModuleBytes);
    std::unique_ptr<SoundSong> song = readable ? SoundSong::fromBytes(bytes) : nullptr;
    if (!song) {
        std::fprintf(stderr, "sync_timeline: %s: %s\n", modulePath.c_str(),
                     readable ? "not a module the player can read" : "cannot be read");
        return 1;
    }

    const bool withGlobals = args.size() == 2;
    SceneOrder order;
    if (withGlobals && !readSceneOrder(args[1], order)) {
        std::fprintf(stderr, "sync_timeline: %s: cannot read the globals file\n", args[1].c_str());
        return 1;
    }
    if (order.stoppedByLongOrder)
        std::printf("# %s: a \"scenes\" line with more than %d names: the player starts no "
                    "scene and no music\n",
                    args[1].c_str(), DemoSequence::orderSlots - 1);

    const std::vector<SyncEvent> events = song->renderSyncTimeline(rate);
    std::printf("# seconds order pattern row channel value  what the show does\n");
    size_t slot = 0;   // the current scene's slot in the order
    bool ended = false;  // an advance went past the order's last scene
    for (const SyncEvent& event : events) {
        const uint8_t value = static_cast<uint8_t>(event.parameter);  // the low 8 bits count
        std::string does;
        // The current scene: its list runs first for 0 too, since the switch
        // comes at the next frame step.
        std::string runs = "runs on sync " + std::to_string(value);
        if (withGlobals) {
            if (ended)
                runs = "after the end of the show";
            else if (order.names.empty())
                runs += ": no current scene (empty order)";
            else
                runs += " of " + sceneLabel(order.names[slot]);
        }
        if (value == 0) {
            does = "scene change";
            if (withGlobals && !ended) {
                if (slot + 1 < order.names.size()) {
                    ++slot;
                    does += " to " + sceneLabel(order.names[slot]) + " (slot " +
                            std::to_string(slot) + ")";
                } else {
                    ended = true;
                    does += ": end of the show";
                }
            }
            does += "; ";
        }
        if (const char* trigger = ScreenOverlay::triggerName(overlayTrigger(value)))
            does += std::string(trigger) + "; ";
        does += runs;
        std::printf("%9.4f %5d %7d %3d %7d %5d  %s\n", double(event.frame) / rate, event.order,
                    event.pattern, event.row, event.channel, int(value), does.c_str());
    }
    return 0;
}
