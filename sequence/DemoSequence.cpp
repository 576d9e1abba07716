#include "sequence/DemoSequence.h"

#include <cstdio>

#include "script/LineReader.h"
#include "script/WordList.h"
#include "sequence/MusicPlayer.h"
#include "shell/Player.h"

namespace {

// One read takes at most this many characters of a line (a 1024-byte buffer).
constexpr size_t maxGlobalsLineChars = 1022;
// Words of a "scenes" line: the keyword and at most 255 names.
constexpr int32_t maxScenesWords = DemoSequence::orderSlots;

void echoLine(const std::string& line)
{
    std::printf("\"%s\"\n", trimCopy(line).c_str());
}

}  // namespace

DemoSequence::~DemoSequence()
{
    musicPlayer.release();
    // headScene's destruction then frees every scene of the list.
}

// Handles one globals line; false when an over-long "scenes" line ends the read.
bool DemoSequence::readGlobalsLine(const std::string& line)
{
    WordList words;
    words.splitWords(line);
    echoLine(line);

    const std::string& command = words.wordAt(0);
    if (command == "new" && words.wordAt(1) == "scene") {
        Scene* scene = new Scene;
        scene->activate();
        scene->loadScript(words.wordAt(2));
        scene->setName(words.wordAt(3));
        headScene.appendScene(scene);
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
            return false;
        int32_t slot = 0;
        for (int32_t k = 1; k < words.wordCount; ++k)
            order[slot++] = headScene.findScene(words.wordAt(k));
        order[slot] = nullptr;
    }
    return true;
}

int DemoSequence::loadGlobals(const std::string& path)
{
    LineReader reader(maxGlobalsLineChars);
    if (reader.open(path)) {
        std::string line;
        while (reader.nextLine(line)) {
            if (!line.empty() && line[0] == '\r')
                continue;
            if (!readGlobalsLine(line))
                return 1;
        }
    }
    orderIndex = 0;
    current = order[0];
    if (current)
        current->activate();
    musicPlayer.play();
    return 0;
}

void DemoSequence::frameStep()
{
    if (advanceRequested) {
        // With no current scene (an empty order) there is nothing to move to,
        // so an advance ends the show like one past the last scene.
        const bool atEnd = !current || orderIndex + 1 >= orderSlots || !order[orderIndex + 1];
        if (atEnd) {
            quitRequested = true;
        } else {
            ++orderIndex;
            current = order[orderIndex];
            current->activate();
        }
        advanceRequested = false;
        return;
    }
    if (current) {
        current->update();
        current->draw();
    }
}
