#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "sequence/ShowTimeline.h"
#include "sequence/SyncWords.h"
#include "shell/AuthorDisplay.h"
#include "shell/PlayerOptions.h"

// The seeking player: its time is counted by the show's own clock and its
// sync values come from the show's timeline, so that it can start anywhere
// and, in authoring mode, pause, step, jump about, loop, and read the show
// again in place when one of its files changes.
class SeekingPlayer {
public:
    explicit SeekingPlayer(const PlayerOptions& chosen) : options(chosen) {}
    SeekingPlayer(const SeekingPlayer&) = delete;
    SeekingPlayer& operator=(const SeekingPlayer&) = delete;

    // The whole program on a display of its own: start-up, frame loop until
    // a quit (or the show's end, without authoring), shutdown. Returns the
    // exit status (2 when --start names no time and no scene of the order).
    int run(Uint32 videoFlags);

    // The pieces of run, for a caller that opened the display itself: takes
    // the keys and reads the show at its start; then the keys, frames and
    // seeks; then gives the keys back.
    void open();
    void handleKey(SDLKey key);
    void runFrame();
    // Reads the show afresh and steps it to `seconds` (the nearest frame).
    void goTo(double seconds);
    void close();

    double showTime() const { return showSeconds; }
    bool isPaused() const { return paused; }
    bool hasEnded() const { return ended; }
    // How many times a saved change made the player read the show again.
    int reloadCount() const { return reloads; }

private:
    static SeekingPlayer* active;
    static int eventFilter(const SDL_Event* event);

    int playFromStart();
    void goToFrame(int64_t frame);
    bool resolveStart(double& seconds);
    void startAt(double seconds);
    void advanceTime();
    bool drawPicture(bool stepping);
    void noteSyncs(size_t firstEntry);
    void lookAtFiles();
    void reload();
    void pause(bool on);
    void showEnded();
    void say(const std::string& message);
    void drawDisplay();

    const PlayerOptions& options;
    ShowTimeline timeline;
    std::unique_ptr<TimelineCursor> cursor;
    SyncWords words;                // names the order's scenes, once a read
    bool showRead = false;          // the last read found the globals file
    double showSeconds = 0.0;       // the show's time now
    double wallAnchor = 0.0;        // wall time at which showSeconds was showAnchor
    double showAnchor = 0.0;
    bool paused = false;
    bool stepRequested = false;
    bool ended = false;             // the show ran past its last scene
    bool displayOn = true;
    double loopStart = -1.0;
    double loopEnd = -1.0;
    bool looping = false;
    int reloads = 0;
    double framesPerSecond = 0.0;
    double lastFrameWall = 0.0;
    int64_t savedAtNanoseconds = -1;  // newest save of a reload not yet on screen
    AuthorDisplay display;
    std::deque<std::string> recentSyncs;
    std::deque<std::string> messages;
};
