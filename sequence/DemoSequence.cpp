#include "sequence/DemoSequence.h"

#include <cstdio>

#include "base/LineReader.h"
#include "base/WordList.h"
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
    return found != scenesByName.end() ? found->second : &headScene;
}

// Handles one globals line; says whether the read goes on.
DemoSequence::LineOutcome DemoSequence::readGlobalsLine(const std::string& line,
                                                        const std::string& path)
{
    WordList words;
    words.splitWords(line);
    echoLine(line);

    const std::string& command = words.wordAt(0);
    if (command == "new" && words.wordAt(1) == "scene") {
        if (sceneCount == maxScenes) {
            std::fprintf(stderr, "%s: more than %d scenes; the rest is not read\n", path.c_str(),
                         maxScenes);
            return LineOutcome::TooManyScenes;
        }
        ++sceneCount;
        Scene* scene = new Scene;
        scene->activate();
        scene->loadScript(words.wordAt(2));
        scene->setName(words.wordAt(3));
        headScene.appendScene(scene);
        scenesByName.emplace(*scene->name, scene);  // an earlier namesake stays
    } else if (command == "music") {
        const std::string& form = words.wordAt(1);
        if (form == "file")
            musicPlayer.load(words.wordAt(2));
        else if (form == "on")
            musicPlayer.init(1);
        else if (form == "off")
            musicPlayer.init(0);
    } else if (command == "scenes") {
        if (words.wordCount > maxScenesWords)
            return LineOutcome::OrderTooLong;
        int32_t slot = 0;
        for (int32_t k = 1; k < words.wordCount; ++k)
            order[slot++] = sceneNamed(words.wordAt(k));
        order[slot] = nullptr;
    }
    return LineOutcome::Next;
}

int DemoSequence::loadGlobals(const std::string& path)
{
    LineReader reader(maxLineChars);
    if (reader.open(path)) {
        std::string line;
        while (reader.nextLine(line)) {
            if (!line.empty() && line[0] == '\r')
                continue;
            const LineOutcome outcome = readGlobalsLine(line, path);
            if (outcome == LineOutcome::OrderTooLong)
                return 1;
            // Too many scenes: the file ends there, and the show plays what
            // was read.
            if (outcome == LineOutcome::TooManyScenes)
                break;
        }
    }
    orderIndex = 0;
    current = order[0];
    if (current)
        current->activate();
    musicPlayer.play();
    screenOverlay.tempoUnit = musicPlayer.tempoUnit;
    return 0;
}

bool DemoSequence::frameStep(const FrameClock& clock)
{
    if (advanceRequested) {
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
        current->draw(clock);
    }
    return true;
}

void DemoSequence::handleSyncValue(uint8_t value)
{
    if (value == 0)
        requestAdvance();
    const int trigger = overlayTrigger(value);
    if (trigger >= 0)
        screenOverlay.sync(trigger);
    if (current)
        current->runSync(value);
}

void DemoSequence::handleQueuedSyncValues(MusicPlayer& music)
{
    syncValues.clear();
    music.takeSyncValues(syncValues);
    for (uint8_t value : syncValues)
        handleSyncValue(value);
}

void DemoSequence::clearScenes()
{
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
}
