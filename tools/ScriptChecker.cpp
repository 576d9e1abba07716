// script_checker: reads a show the way the player does, through the player's
// own readers, and lists with file and line everything they silently ignore
// or fall back on. The readers report through a note sink that only this tool
// installs; what needs the whole show (which "on sync" lists the module can
// reach) is worked out here from what they loaded and from the module's sync
// timeline, rendered by the player's sound layer.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/Material.h"
#include "audio/SoundSong.h"
#include "base/ReaderNotes.h"
#include "base/ShowDirectory.h"
#include "base/TextFile.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "sequence/ShowTimeline.h"
#include "shell/Player.h"
#include "NoteReport.h"
#include "ToolArguments.h"

namespace {

// The files the player reads, relative to the folder it runs in.
constexpr const char* playerGlobalsPath = "data\\globals.ksc";
constexpr const char* playerMaterialsPath = "data\\materials.ksc";
// Sync lists the keys 1 to 9 run by hand.
constexpr int keyedSyncLists = 9;

void printUsage(FILE* out)
{
    std::fprintf(
        out,
        "usage: script_checker [--help] [--show DIR] [GLOBALS]\n"
        "\n"
        "Reads a show as the player does, from the folder the player runs in (the\n"
        "working directory, or DIR with --show; the last --show counts): the\n"
        "materials file data\\materials.ksc, the globals file (GLOBALS, by default\n"
        "data\\globals.ksc), the scene scripts it declares and every image, model,\n"
        "curve and module they name. Lists, one a line as FILE:LINE: message, what\n"
        "the player silently ignores or falls back on:\n"
        "  - unknown keywords and commands (lines starting with a letter; other\n"
        "    lines are comments), and object types the factory does not know;\n"
        "  - booleans that do nothing or read other than written, numbers that are\n"
        "    no numbers, and missing arguments read from the line's own words;\n"
        "  - \"on sync\" numbers outside 0 to 255, and actions that belong to no list;\n"
        "  - names \"select\" and \"lookat\" cannot find (they fall back to the camera),\n"
        "    material names that fall back to the first material, scene names in the\n"
        "    order that no \"new scene\" line above declared, repeated names;\n"
        "  - scene scripts, images, models, curves and modules that cannot be read;\n"
        "  - malformed material records and unknown wrap and filter keywords;\n"
        "  - lines cut at the readers' length limits, zero bytes, and a last line\n"
        "    without line feed (the player never reads it);\n"
        "  - objects nested deeper than GL's model-view stack holds;\n"
        "  - \"on sync N\" lists whose N the module never sends, lists the module\n"
        "    never reaches while their scene is shown, and scenes not in the order.\n"
        "Ends with a line counting the problems. Exit status 0 when there are none,\n"
        "1 when some were listed, 2 for a usage error, a show folder that cannot be\n"
        "opened or an unreadable globals file. File names are the show's own, as\n"
        "from its folder.\n");
}

// The player echoes globals lines and "load" arguments to standard output;
// while the show is read that goes nowhere, so the output is the report alone.
class QuietStandardOutput {
public:
    QuietStandardOutput()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere >= 0) {
            dup2(nowhere, STDOUT_FILENO);
            close(nowhere);
        }
    }
    ~QuietStandardOutput()
    {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    QuietStandardOutput(const QuietStandardOutput&) = delete;
    QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

private:
    int saved = -1;
};

std::string sceneLabel(const Scene& scene)
{
    return "scene " + quoted(scene.name.value_or(""));
}

bool inOrder(const DemoSequence& sequence, const Scene* scene)
{
    for (const Scene* slot : sequence.order) {
        if (!slot)
            return false;
        if (slot == scene)
            return true;
    }
    return false;
}

void noteScenesOutsideOrder(const DemoSequence& sequence, ReaderNotes& notes)
{
    for (const Scene* scene = sequence.headScene.next; scene; scene = scene->next) {
        if (inOrder(sequence, scene))
            continue;
        const ReaderPlace declared = notes.sourceOf(scene);
        notes.add(declared.file, declared.line,
                  sceneLabel(*scene) + " is not in the order: it is never shown");
    }
}

// Which sync values reach which scene: the order followed through the
// module's Zxx 0 commands as the player follows it, on the show's timeline.
struct SyncReach {
    std::set<int> sent;
    std::set<std::pair<const Scene*, int>> reached;
};

SyncReach followOrder(const DemoSequence& sequence, ShowTimeline& timeline)
{
    timeline.plan(ShowTimeline::byRow, sequence.orderLength());
    SyncReach reach;
    for (const ShowTimeline::Entry& entry : timeline.entries()) {
        reach.sent.insert(entry.value);
        if (entry.slot >= 0)
            reach.reached.insert({sequence.order[entry.slot], entry.value});
    }
    return reach;
}

std::string keyHint(int n)
{
    if (n >= keyedSyncLists)
        return "";
    return " (only key " + std::to_string(n + 1) + " runs it, by hand)";
}

void noteUnreachedSyncLists(const DemoSequence& sequence, const SyncReach& reach,
                            ReaderNotes& notes)
{
    for (const Scene* scene = sequence.headScene.next; scene; scene = scene->next) {
        if (!inOrder(sequence, scene))
            continue;  // noted as a scene that is never shown
        for (int n = 0; n < Scene::syncListCount; ++n) {
            if (scene->onSync[n].empty())
                continue;
            const ReaderPlace list = notes.sourceOf(&scene->onSync[n]);
            const std::string number = std::to_string(n);
            if (!reach.sent.count(n))
                notes.add(list.file, list.line,
                          "the module never sends sync " + number + ": this list never runs" +
                              keyHint(n));
            else if (!reach.reached.count({scene, n}))
                notes.add(list.file, list.line,
                          "the module sends sync " + number + ", but never while " +
                              sceneLabel(*scene) + " is shown: this list never runs" +
                              keyHint(n));
        }
    }
}

bool anySyncList(const DemoSequence& sequence)
{
    for (const Scene* scene = sequence.headScene.next; scene; scene = scene->next) {
        for (const ActionList& list : scene->onSync) {
            if (!list.empty())
                return true;
        }
    }
    return false;
}

// The checks that need the whole show, once every file has been read.
void checkShow(const DemoSequence& sequence, DemoSequence::GlobalsRead read,
               const std::string& globalsPath, ReaderNotes& notes)
{
    if (read == DemoSequence::GlobalsRead::OrderTooLong)
        return;  // nothing is shown at all, as the reader noted
    if (notes.sourceOf(&sequence.order).file.empty())
        notes.add(globalsPath, 0, "no \"scenes\" line: the order is empty and nothing is shown");
    noteScenesOutsideOrder(sequence, notes);
    if (!musicPlayer.song) {
        if (anySyncList(sequence))
            notes.add(globalsPath, 0,
                      "no module is loaded: no \"on sync\" list runs by itself (keys 1 to 9 "
                      "run lists 0 to 8)");
        return;
    }
    ShowTimeline timeline;
    timeline.listSyncs(*musicPlayer.song);
    noteUnreachedSyncLists(sequence, followOrder(sequence, timeline), notes);
}

void printReport(const std::vector<ReaderNote>& notes)
{
    for (const ReaderNote& note : notes) {
        if (note.line > 0)
            std::printf("%s:%d: %s\n", note.file.c_str(), note.line, note.message.c_str());
        else
            std::printf("%s: %s\n", note.file.c_str(), note.message.c_str());
    }
    std::printf("%zu problem%s\n", notes.size(), notes.size() == 1 ? "" : "s");
    std::fflush(stdout);
}

// Reads the show as start-up does (materials, then the globals file with its
// scenes and module) with the note sink installed, then checks it as a whole.
std::vector<ReaderNote> readShow(const std::string& globalsPath)
{
    ReaderNotes notes;
    const ReaderNotesScope noting(notes);
    DemoSequence::GlobalsRead read;
    {
        QuietStandardOutput quiet;
        loadMaterials(playerMaterialsPath);
        read = demoSequence.readGlobals(globalsPath);
    }
    checkShow(demoSequence, read, globalsPath, notes);
    return notes.takeNotes();
}

struct CheckerArguments {
    std::string showFolder;  // empty for the working directory
    std::string globalsPath = playerGlobalsPath;
};

// False for a usage error, with what is wrong in `error` where the usage
// alone does not tell it.
bool readArguments(const std::vector<std::string>& args, CheckerArguments& out,
                   std::string& error)
{
    bool globalsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--show") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                error = showFolderRefusal;
                return false;
            }
            out.showFolder = args[++i];
        } else if ((args[i].size() > 1 && args[i][0] == '-') || globalsGiven) {
            return false;
        } else {
            out.globalsPath = args[i];
            globalsGiven = true;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (asksForHelp(args)) {
        printUsage(stdout);
        return 0;
    }
    CheckerArguments arguments;
    std::string error;
    if (!readArguments(args, arguments, error)) {
        if (!error.empty())
            std::fprintf(stderr, "script_checker: %s\n", error.c_str());
        printUsage(stderr);
        return 2;
    }
    if (!enterShowFolder(arguments.showFolder, error)) {
        std::fprintf(stderr, "script_checker: %s\n", error.c_str());
        return 2;
    }
    const std::string& globalsPath = arguments.globalsPath;
    if (!TextFile().open(globalsPath)) {
        std::fprintf(stderr, "script_checker: %s: cannot read the globals file\n",
                     globalsPath.c_str());
        return 2;
    }

    // Modules are loaded, never played: no sound device is needed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Materials and objects make GL textures and buffers as they load.
    if (!openDisplay(windowedVideoFlags)) {
        std::fprintf(stderr, "script_checker: the show cannot be read without a display\n");
        return 2;
    }
    setUpGl();
    setFixedGlState();

    const std::vector<ReaderNote> report = reportOrder(readShow(globalsPath));
    printReport(report);

    releaseShow();
    SDL_Quit();
    return report.empty() ? 0 : 1;
}
