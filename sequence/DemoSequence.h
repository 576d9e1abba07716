#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/FrameClock.h"
#include "script/Scene.h"

class MusicPlayer;
class ReaderNotes;
class WordList;

// The overlay trigger a sync value fires, or -1 for none.
int overlayTrigger(uint8_t value);

// The sequencer: reads the globals file, owns every scene, turns sync values
// into scene changes, overlay triggers and "on sync" lists, and each frame
// either moves to the next scene of the order or updates and draws the
// current one.
class DemoSequence {
public:
    static constexpr int orderSlots = 256;  // 255 scenes and the end marker
    // One read of the globals file takes at most this many characters of a
    // line (a 1024-byte buffer).
    static constexpr size_t maxLineChars = 1022;
    // Scenes one globals file may declare. Each costs its 257 action lists
    // and a camera even with an empty script, so a file of a few megabytes of
    // "new scene" lines would otherwise cost gigabytes; the order shows at
    // most 255 scenes, and a real show declares a few dozen.
    static constexpr int32_t maxScenes = 4096;

    // What a read of the globals file came to.
    enum class GlobalsRead {
        Whole,         // read to its end (or to the most scenes one file may declare)
        CannotOpen,    // the file cannot be opened: nothing is declared
        OrderTooLong,  // stopped at a "scenes" line with more than 255 names
    };
    // How much of the show a read of the globals file sets up.
    enum class GlobalsPass {
        LoadShow,   // every line as the player reads it: echo, scene scripts, music
        OrderOnly,  // quietly declares the scenes by name and fills the order; reads
                    // no scene script and leaves the music alone
    };

    DemoSequence() = default;
    DemoSequence(const DemoSequence&) = delete;
    DemoSequence& operator=(const DemoSequence&) = delete;

    // Reads the globals file, loading every declared scene, then makes the
    // first scene of the order current, starts the music and gives the
    // overlay its tempo. Returns 0, or 1 when a "scenes" line with more than
    // 255 names stopped it.
    int loadGlobals(const std::string& path);
    // The reading part of loadGlobals: declares the scenes and fills the order
    // (and, for LoadShow, reads the scene scripts and loads the music), but
    // makes no scene current and starts nothing.
    GlobalsRead readGlobals(const std::string& path, GlobalsPass pass = GlobalsPass::LoadShow);
    // The rest of loadGlobals: the first scene of the order becomes current,
    // the music starts and the overlay gets its tempo.
    void startShow();
    // Asks for a move to the next scene at the next frame step.
    void requestAdvance() { advanceRequested = true; }
    // Whether a frame step draws the current scene, or only updates it (a
    // seek stepping through the frames before the one it goes to).
    enum class Drawing { On, Off };
    // Once per frame: switch scenes (drawing nothing), or update and draw the
    // current scene for the frame `clock` describes. False once an advance
    // went past the last scene of the order: the show has ended.
    [[nodiscard]] bool frameStep(const FrameClock& clock, Drawing drawing = Drawing::On);

    // Draws the current scene as it stands, without updating it: the picture
    // of a paused show.
    void redraw(const FrameClock& clock);
    // The work of one sync value on the main thread: scene advance (value 0),
    // overlay trigger (starting at `clock`'s now), and the current scene's
    // "on sync" list.
    void handleSyncValue(uint8_t value, const FrameClock& clock);
    // Handles the values `music` queued that are due by the time this frame is
    // on screen (all that a timeline queued), in arrival order.
    void handleQueuedSyncValues(MusicPlayer& music, const FrameClock& clock);
    // Scenes in the order, before its end marker.
    int32_t orderLength() const;
    // Destroys every declared scene and empties the order; the unnamed head
    // scene stays, and becomes the active one. What objects of a type share
    // starts over, as for a show read in a run of its own.
    void clearScenes();

    Scene* current = nullptr;                // the scene shown now, or none
    std::array<Scene*, orderSlots> order{};  // scene order, ended by a null slot
    Scene headScene;                         // unnamed; stands in for unknown names
    int32_t orderIndex = 0;                  // slot of `current` in `order`
    bool advanceRequested = false;
    // What the latest readGlobals came to.
    GlobalsRead lastGlobalsRead = GlobalsRead::CannotOpen;

private:
    enum class LineOutcome { Next, OrderTooLong, TooManyScenes };
    GlobalsRead readGlobalsLines(const std::string& path, GlobalsPass pass);
    LineOutcome readGlobalsLine(const std::string& line, const std::string& path,
                                GlobalsPass pass);
    void declareScene(const WordList& words, GlobalsPass pass);
    void readMusicLine(const WordList& words);
    void fillOrder(const WordList& words);
    // Notes, made only while a sink is installed.
    void noteOrderName(ReaderNotes& notes, const std::string& name);
    void noteOrderLine(ReaderNotes& notes, const WordList& words);
    void noteUnknownCommand(ReaderNotes& notes, const WordList& words) const;

    Scene* sceneNamed(const std::string& text);

    int32_t sceneCount = 0;  // scenes in the list after headScene
    // The first scene of each name in the list.
    std::unordered_map<std::string, Scene*> scenesByName;

    std::vector<uint8_t> syncValues;  // reused so a frame allocates nothing
};

extern DemoSequence demoSequence;
