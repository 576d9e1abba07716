#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "sequence/ShowRun.h"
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
    // the keys and reads the show at its start; goes to the --start place
    // (false when it names no time and no scene of the order); then the
    // keys, frames and seeks; then gives the keys back.
    void open();
    bool startWhereTold();
    // A key of the player: a seek key only moves the seek's target, which
    // the frame loop goes to.
    void handleKey(SDLKey key);
    // One pass of the frame loop: the keys that came, a slice of a seek
    // under way, the frame drawn.
    void runFrame();
    // Reads the show afresh and steps it to `seconds` (the nearest frame)
    // at once, unless a quit stops it on the way.
    void goTo(double seconds);
    void close();

    double showTime() const { return showSeconds; }
    bool isPaused() const { return paused; }
    bool hasEnded() const { return ended; }
    // How many times a saved change made the player read the show again.
    int reloadCount() const { return reloads; }
    // A seek's target is not reached yet.
    bool isSeeking() const { return seekTarget >= 0; }

private:
    static SeekingPlayer* active;
    static int eventFilter(const SDL_Event* event);

    int playFromStart();
    double framePacing();
    void goToFrame(int64_t frame);
    int64_t lastSeekFrame() const;
    double seekBase() const;
    void seekTo(double seconds);
    void seekWithKey(SDLKey key, double seconds);
    bool seekKeyHeld() const;
    void readForSeek();
    void stepTowardTarget(const std::function<bool()>& goOn);
    void land();
    void toggleLoop();
    std::string whyNoLoop() const;
    bool resolveStart(double& seconds);
    void startAt(double seconds);
    std::string sceneAtFrame(int64_t frame) const;
    void takeKeys();
    void advanceTime();
    void showStatusInTitle();
    bool drawPicture(bool stepping);
    void noteSyncs(size_t firstEntry);
    uint64_t syncFrame() const;
    void lookAtFiles();
    void reload();
    void pause(bool on);
    void hold(bool on);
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
    bool holding = false;           // a seek is under way or its key held: the show's time stands
    bool stepRequested = false;
    bool ended = false;             // the show ran past its last scene
    bool displayOn = true;
    double loopStart = -1.0;
    double loopEnd = -1.0;
    bool looping = false;
    int reloads = 0;
    int64_t seekTarget = -1;        // the frame the seek keys asked for, not reached yet; -1: none
    FastForward stepped;            // how far the show was stepped, undrawn, since it was read
    bool steppedOnly = false;       // nothing else moved it since: a seek can go on from there
    SDLKey seekKey = SDLK_UNKNOWN;  // the key that moved the seek's target last
    std::string title;              // the window's title, with the show's time in authoring mode
    double framesPerSecond = 0.0;
    double lastFrameWall = 0.0;
    int64_t savedAtNanoseconds = -1;  // newest save of a reload not yet on screen
    AuthorDisplay display;
    std::deque<std::string> recentSyncs;
    std::deque<std::string> messages;
};
