/*
 * Turns the lines of a globals file into a list of scenes and an order of pointers into that list,
 * ended by a null slot, then walks the order frame by frame. Reading comes first and startShow
 * second, because startShow takes the first slot the reading filled; loadGlobals runs both. During
 * the show, sync values start overlay effects, run the current scene's lists and raise a flag that
 * the next frameStep turns into a scene change. The order, the name map and the current pointer
 * all refer to scenes held in the list behind headScene, so clearScenes resets them together.
 */
#include "sequence/DemoSequence.h"

#include <cstdio>

#include "audio/OutputQueue.h"
#include "base/LineReader.h"
#include "base/ReaderNotes.h"
#include "base/WordList.h"
#include "script/ObjectFactory.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"

namespace {

// Words of a "scenes" line: the keyword and at most 255 names.
constexpr int32_t maxScenesWords = DemoSequence::orderSlots;

void echoLine(const std::string& line)
{
    std::printf("\"%s\"\n", trimCopy(line).c_str());
}

}  // namespace

// Maps a sync value to the case number ScreenOverlay::sync switches on. Values 1 to 6 shift down
// by one, so 4 gives 3, the fade in from black; 27 shares trigger 0 with value 1. Value 0 gives -1
// here, since handleSyncValue uses it to advance the scene.
int overlayTrigger(uint8_t value)
{
    if (value >= 1 && value <= 6)
        return value - 1;
    if (value == 27)
        return 0;
    if (value == 255)
        return 6;
    return -1;
}

DemoSequence demoSequence;

// What findScene on headScene gives, without walking the scene list for
// every name of every "scenes" line.
Scene* DemoSequence::sceneNamed(const std::string& text)
{
    const auto found = scenesByName.find(text);
    // A miss gives the head scene rather than null, because a null slot would end the order early.
    // noteOrderName recognises an unknown name by this same address.
    return found != scenesByName.end() ? found->second : &headScene;
}

// Handles one globals line; says whether the read goes on.
DemoSequence::LineOutcome DemoSequence::readGlobalsLine(const std::string& line,
                                                        const std::string& path,
                                                        GlobalsPass pass)
{
    WordList words;
    words.splitWords(line);
    if (pass == GlobalsPass::LoadShow)
        echoLine(line);

    const std::string& command = words.wordAt(0);
    if (command == "new" && words.wordAt(1) == "scene") {
        // Tested before declareScene counts the new scene, so the 4096th is still accepted and the
        // next one ends the read.
        if (sceneCount == maxScenes) {
            std::fprintf(stderr, "%s: more than %d scenes; the rest is not read\n", path.c_str(),
                         maxScenes);
            noteHere([] {
                return "more than " + std::to_string(maxScenes) +
                       " scenes: the player stops reading the file here";
            });
            return LineOutcome::TooManyScenes;
        }
        declareScene(words, pass);
    } else if (command == "music") {
        if (pass == GlobalsPass::LoadShow)
            readMusicLine(words);
    } else if (command == "scenes") {
        // The count includes the keyword. With 256 words, 255 names fill slots 0 to 254 and the
        // end marker lands in slot 255, the last one; one more word would put the marker past the
        // array. Returning here leaves an order from an earlier line as it was.
        if (words.wordCount > maxScenesWords) {
            noteHere([] {
                return "more than " + std::to_string(maxScenesWords - 1) +
                       " names: the player stops reading here, and starts no scene and no music";
            });
            return LineOutcome::OrderTooLong;
        }
        fillOrder(words);
    } else if (ReaderNotes* notes = installedNotes()) {
        noteUnknownCommand(*notes, words);
    }
    return LineOutcome::Next;
}

void DemoSequence::declareScene(const WordList& words, GlobalsPass pass)
{
    ++sceneCount;
    Scene* scene = new Scene;
    if (pass == GlobalsPass::LoadShow) {
        scene->activate();
        scene->loadScript(words.wordAt(2));
    }
    scene->setName(words.wordAt(3));
    headScene.appendScene(scene);
    // An earlier namesake stays.
    const auto [namesake, firstOfName] = scenesByName.emplace(*scene->name, scene);
    if (ReaderNotes* notes = installedNotes()) {
        notes->recordSource(scene);
        if (words.wordCount < 4)
            notes->addHere("the scene has no name of its own: it is named " +
                           quoted(*scene->name));
        if (!firstOfName)
            notes->addHere("a scene named " + quoted(*scene->name) + " is declared on line " +
                           std::to_string(notes->sourceOf(namesake->second).line) +
                           ": the order always finds that one, never this");
    }
}

void DemoSequence::readMusicLine(const WordList& words)
{
    const std::string& form = words.wordAt(1);
    if (form == "file") {
        if (!musicPlayer.soundReady)
            noteHere([] {
                return "\"music file\" before \"music on\" or \"music off\": the module is not "
                       "loaded and no music plays";
            });
        musicPlayer.load(words.wordAt(2));
    } else if (form == "on") {
        musicPlayer.init(1);
    } else if (form == "off") {
        // Off still initialises the sound system, with driver number -1, and sets soundReady, so a
        // later "music file" line is loaded and its sync values can still arrive.
        musicPlayer.init(0);
    } else {
        noteHere([&] {
            return quoted("music " + form) +
                   " is no music command (\"music file\", \"music on\" or \"music off\"): the "
                   "line does nothing";
        });
    }
}

// Names are looked up among the scenes declared so far, so a scene declared further down is not
// found. Each "scenes" line writes from slot 0 again: "scenes a b a" fills slots 0 to 2 and puts
// null in slot 3. Slots left from a longer earlier order stay behind that null, where no reader
// looks.
void DemoSequence::fillOrder(const WordList& words)
{
    if (ReaderNotes* notes = installedNotes())
        noteOrderLine(*notes, words);
    int32_t slot = 0;
    for (int32_t k = 1; k < words.wordCount; ++k)
        order[slot++] = sceneNamed(words.wordAt(k));
    order[slot] = nullptr;
}

void DemoSequence::noteOrderLine(ReaderNotes& notes, const WordList& words)
{
    // Fetched before recordSource below stores this line as the place of the order.
    const ReaderPlace earlier = notes.sourceOf(&order);
    if (!earlier.file.empty())
        notes.addHere("this order replaces the one of line " + std::to_string(earlier.line));
    notes.recordSource(&order);
    if (words.wordCount <= 1)
        notes.addHere("\"scenes\" names no scene: the order is empty and nothing is shown");
    for (int32_t k = 1; k < words.wordCount; ++k)
        noteOrderName(notes, words.wordAt(k));
}

void DemoSequence::noteOrderName(ReaderNotes& notes, const std::string& name)
{
    if (sceneNamed(name) == &headScene)
        notes.addHere("no scene named " + quoted(name) +
                      " is declared above: an empty scene is shown in its place");
}

void DemoSequence::noteUnknownCommand(ReaderNotes& notes, const WordList& words) const
{
    const std::string& command = words.wordAt(0);
    if (command == "new")
        notes.addHere(quoted("new " + words.wordAt(1)) +
                      " declares nothing (only \"new scene\" does): the line does nothing");
    else if (looksLikeKeyword(command))
        notes.addHere("unknown keyword " + quoted(command) + ": the line does nothing");
}

int DemoSequence::loadGlobals(const std::string& path)
{
    // Only an overlong order prevents the start. A file that cannot be opened still reaches
    // startShow and returns 0; with an empty order, no scene becomes current.
    if (readGlobals(path) == GlobalsRead::OrderTooLong)
        return 1;
    startShow();
    return 0;
}

DemoSequence::GlobalsRead DemoSequence::readGlobals(const std::string& path, GlobalsPass pass)
{
    lastGlobalsRead = readGlobalsLines(path, pass);
    return lastGlobalsRead;
}

DemoSequence::GlobalsRead DemoSequence::readGlobalsLines(const std::string& path, GlobalsPass pass)
{
    LineReader reader(maxLineChars);
    if (!reader.open(path))
        return GlobalsRead::CannotOpen;
    std::string line;
    while (reader.nextLine(line)) {
        // An empty line of a CRLF file is skipped here, before readGlobalsLine can echo it.
        if (!line.empty() && line[0] == '\r')
            continue;
        const LineOutcome outcome = readGlobalsLine(line, path, pass);
        if (outcome == LineOutcome::OrderTooLong)
            return GlobalsRead::OrderTooLong;
        // Too many scenes: the file ends there, and the show plays what
        // was read.
        if (outcome == LineOutcome::TooManyScenes)
            break;
    }
    return GlobalsRead::Whole;
}

void DemoSequence::startShow()
{
    orderIndex = 0;
    current = order[0];
    if (current)
        current->activate();
    // Must run before the tempo is copied, since play computes it from the module. At 120 BPM the
    // unit is 0.25, so a two-unit fade lasts half a second. If no load was attempted, play leaves
    // the unit alone; at 0 the tempo effects show nothing.
    musicPlayer.play();
    screenOverlay.tempoUnit = musicPlayer.tempoUnit;
}

bool DemoSequence::frameStep(const FrameClock& clock, Drawing drawing)
{
    if (advanceRequested) {
        // Being a flag, several requests made before one frame step move the show a single scene.
        advanceRequested = false;
        // With no current scene (an empty order) there is nothing to move to,
        // so an advance ends the show like one past the last scene.
        const bool atEnd = !current || orderIndex + 1 >= orderSlots || !order[orderIndex + 1];
        if (atEnd)
            return false;
        ++orderIndex;
        current = order[orderIndex];
        current->activate();
        return true;
    }
    if (current) {
        current->update(clock);
        if (drawing == Drawing::On)
            current->draw(clock);
    }
    return true;
}

void DemoSequence::redraw(const FrameClock& clock)
{
    if (current)
        current->draw(clock);
}

void DemoSequence::handleSyncValue(uint8_t value, const FrameClock& clock)
{
    // This only raises the flag, so the outgoing scene still gets runSync(0) below, as well as
    // later values of the same batch: after 0 and 3, both run on the old scene.
    if (value == 0)
        requestAdvance();
    const int trigger = overlayTrigger(value);
    if (trigger >= 0)
        screenOverlay.sync(trigger, clock);
    if (current)
        current->runSync(value);
}

void DemoSequence::handleQueuedSyncValues(MusicPlayer& music, const FrameClock& clock)
{
    // takeDueSyncValues appends, so values from the previous frame would run again without this.
    // It releases its lock before the loop starts, so handling a value does not hold up the audio
    // thread's queueing.
    syncValues.clear();
    music.takeDueSyncValues(syncValues, heardClockSeconds());
    for (uint8_t value : syncValues)
        handleSyncValue(value, clock);
}

int32_t DemoSequence::orderLength() const
{
    int32_t length = 0;
    while (length < orderSlots && order[length])
        ++length;
    return length;
}

void DemoSequence::clearScenes()
{
    // Every pointer into the scene list is dropped before the scenes are destroyed. The zeroed
    // count gives the next read its full allowance of scenes; the music player is not touched.
    order.fill(nullptr);
    current = nullptr;
    orderIndex = 0;
    advanceRequested = false;
    sceneCount = 0;
    scenesByName.clear();
    headScene.destroyFollowingScenes();
    // Nothing may keep pointing into the destroyed trees.
    headScene.activate();
    actionTarget = nullptr;
    resetSharedObjectState();
}
