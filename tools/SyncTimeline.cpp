// sync_timeline: lists a module's Zxx commands in play order, with when each
// one fires and what the show does with it. The song is rendered silently
// through the player's own sound layer, so the rows and times are the ones
// the player reports; the value handling and the overlay's names come from
// the player's sequence code.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/SoundSong.h"
#include "base/ShowDirectory.h"
#include "sequence/DemoSequence.h"
#include "sequence/ShowTimeline.h"
#include "sequence/SyncWords.h"
#include "TimelineSvg.h"
#include "ToolArguments.h"

namespace {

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

void printUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: sync_timeline [--show DIR] [--fps N] [--svg FILE] MODULE [GLOBALS]\n"
                 "\n"
                 "Lists the module's Zxx sync commands in the order they play, one a line:\n"
                 "seconds from the start of playback (rendered at 44.1 kHz, as the player\n"
                 "reports them), order, pattern, row, channel, value, and what the show does\n"
                 "with the value: scene change, overlay trigger, and the \"on sync\" list it\n"
                 "runs. With the show's globals file the scenes are named after its \"scenes\"\n"
                 "order, and the scene change past the last one is the end of the show.\n"
                 "\n"
                 "The player handles the values that arrived since its last frame all\n"
                 "together, in the scene current at its next frame step, which is also when\n"
                 "a value 0 changes the scene: the other values of a Z00's row still run in\n"
                 "the scene being left. Values of later rows can share a frame too, which\n"
                 "depends on the frame rate; --fps N shows what a capture or a seek at N\n"
                 "frames per second does (the column \"frame\" is then its frame number).\n"
                 "Without it each row is a step of its own, which holds at any frame rate.\n"
                 "\n"
                 "--svg FILE also draws the timeline as an SVG picture, 10 pixels a second:\n"
                 "the scenes as bands, each value as a tick labelled with its Zxx and what it\n"
                 "does (the full line when pointed at), an axis of seconds, and the pattern\n"
                 "of each order position where its first value arrives.\n"
                 "\n"
                 "--show DIR reads MODULE and GLOBALS in the show folder DIR, as from the\n"
                 "working directory (the last --show counts); FILE stays relative to the\n"
                 "directory sync_timeline was started in.\n"
                 "\n"
                 "Exit status 1 when a file cannot be read, 2 for wrong arguments.\n");
}

struct Arguments {
    std::string showFolder;   // empty for the working directory
    std::string modulePath;
    std::string globalsPath;  // empty without one
    std::string svgPath;      // empty without a picture to draw
    int fps = ShowTimeline::byRow;
};

bool readArguments(const std::vector<std::string>& args, Arguments& out, std::string& error)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--fps") {
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            char* end = nullptr;
            const long fps = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || fps < 1 || fps > 1000) {
                error = "--fps takes a whole number from 1 to 1000, not \"" + value + "\"";
                return false;
            }
            out.fps = int(fps);
        } else if (args[i] == "--svg") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--svg takes the file to write the picture to";
                return false;
            }
            out.svgPath = args[++i];
        } else if (args[i] == "--show") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = showFolderRefusal;
                return false;
            }
            out.showFolder = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            error = "unknown option \"" + args[i] + "\"";
            return false;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty() || files.size() > 2) {
        error = "give the module and, if you like, the globals file";
        return false;
    }
    out.modulePath = files[0];
    if (files.size() == 2)
        out.globalsPath = files[1];
    return true;
}

bool writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream written(path, std::ios::binary | std::ios::trunc);
    return written.write(text.data(), std::streamsize(text.size())) && written.flush();
}

// The picture takes the same words as the listing.
bool writePicture(const Arguments& arguments, const ShowTimeline& timeline, const SyncWords& words)
{
    TimelineLabels labels;
    labels.title = arguments.modulePath;
    labels.words = words;
    return writeTextFile(arguments.svgPath, timelineSvg(timeline, labels));
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (asksForHelp(args)) {
        printUsage(stdout);
        return 0;
    }
    Arguments arguments;
    std::string error;
    if (!readArguments(args, arguments, error)) {
        std::fprintf(stderr, "sync_timeline: %s\n", error.c_str());
        printUsage(stderr);
        return 2;
    }
    // The picture goes where the command line meant it; the show's files
    // are read, and named, as from the show's folder.
    if (!enterShowFolder(arguments.showFolder, error, {&arguments.svgPath})) {
        std::fprintf(stderr, "sync_timeline: %s\n", error.c_str());
        return 1;
    }
    const std::string& modulePath = arguments.modulePath;

    // Read as the player reads its module: regular files only, up to its limit.
    ShowTimeline timeline;
    const ShowTimeline::ModuleRead read = timeline.readModule(modulePath);
    if (read != ShowTimeline::ModuleRead::Read) {
        std::fprintf(stderr, "sync_timeline: %s: %s\n", modulePath.c_str(),
                     read == ShowTimeline::ModuleRead::NotAModule
                         ? "not a module the player can read"
                         : "cannot be read");
        return 1;
    }

    const bool withGlobals = !arguments.globalsPath.empty();
    SceneOrder order;
    if (withGlobals && !readSceneOrder(arguments.globalsPath, order)) {
        std::fprintf(stderr, "sync_timeline: %s: cannot read the globals file\n",
                     arguments.globalsPath.c_str());
        return 1;
    }
    if (order.stoppedByLongOrder)
        std::printf("# %s: a \"scenes\" line with more than %d names: the player starts no "
                    "scene and no music\n",
                    arguments.globalsPath.c_str(), DemoSequence::orderSlots - 1);

    timeline.plan(arguments.fps, int32_t(order.names.size()));
    const SyncWords words = withGlobals ? SyncWords(order.names) : SyncWords();
    const bool byFrame = arguments.fps != ShowTimeline::byRow;
    std::printf("# seconds order pattern row channel value %s what the show does\n",
                byFrame ? " frame " : "");
    for (const ShowTimeline::Entry& entry : timeline.entries()) {
        const SyncEvent& event = entry.sync;
        char frame[24] = "";
        if (byFrame)
            std::snprintf(frame, sizeof frame, " %6lld", static_cast<long long>(entry.step));
        std::printf("%9.4f %5d %7d %3d %7d %5d%s  %s\n", double(event.frame) / ShowTimeline::rate,
                    event.order, event.pattern, event.row, event.channel, int(entry.value), frame,
                    words.whatItDoes(entry).c_str());
    }
    if (!arguments.svgPath.empty() && !writePicture(arguments, timeline, words)) {
        std::fprintf(stderr, "sync_timeline: %s: cannot write the picture\n",
                     arguments.svgPath.c_str());
        return 1;
    }
    return 0;
}
