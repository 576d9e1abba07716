#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "audio/SoundSystem.h"

// How long after its render a sync value goes to the picture, in its parts.
// A row is heard `outputSeconds` after the buffer it starts in was asked for
// (plus its place in that buffer); the frame that takes a value reaches the
// screen `drawingSeconds` after it took it; and `setSeconds` (--audio-delay)
// is how much later still the sound reaches the viewer (speakers that lag;
// below zero for a picture that lags, a projector's).
struct SyncDelay {
    double outputSeconds = 0.0;
    double drawingSeconds = 0.0;
    double setSeconds = 0.0;

    // From the buffer's callback to the frame taking the value.
    double total() const { return outputSeconds + setSeconds - drawingSeconds; }
    // The latest heard time a frame taken at `nowSeconds` shows: its values
    // are heard (and the set delay has passed) by the time it is on screen.
    double dueBy(double nowSeconds) const { return nowSeconds + drawingSeconds - setSeconds; }
};

// Plays the show's module and turns its Zxx effect commands into sync values.
// The sound layer calls onZxx on its own thread, with the time the row is
// heard; the values wait in a locked queue until the main loop takes those
// whose time has come by the time its frame is on screen, in arrival order,
// before the frame step.
class MusicPlayer {
public:
    MusicPlayer() = default;
    // Releases whatever is still loaded, so the audio thread is stopped before
    // the queue it writes to goes away.
    ~MusicPlayer() { release(); }
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // "music on" (driver 1) / "music off" (driver 0): (re)starts the sound system.
    void init(int driverNumber);
    // "music file": loads the module, once the sound system is ready.
    void load(const std::string& path);
    // End of the globals file: starts playback if a load was attempted.
    void play();
    // Shutdown: stops playback if it was started.
    void stop();
    // Whether a loaded module plays (a failed load leaves `playing` set).
    bool playsSong() const { return playing && song; }
    // For a show whose values come from its timeline instead (a capture, a
    // seek): the module stops calling back, so no value arrives twice.
    void stopSyncCallback();
    // Shutdown: frees the module and closes the sound system; once it returns
    // no sync value arrives any more.
    void release();

    // The sync callback, on the sound system's audio thread: queues the
    // parameter on the player `context` points to (the one whose play()
    // registered it), with the time its row is heard, and returns at once.
    static void onZxx(void* context, SoundSong* song, int parameter);
    // Appends the low 8 bits of a Zxx parameter to the pending values, heard
    // at `heardSeconds` (heardClockSeconds()'s clock); without one, a value
    // placed in time by its caller (a timeline), due at once.
    void queueSyncValue(int parameter);
    void queueSyncValue(int parameter, double heardSeconds);
    // Moves every queued value, oldest first, into `values`.
    void takeSyncValues(std::vector<uint8_t>& values);
    // Moves the queued values that a frame taken at `nowSeconds` shows in
    // time (SyncDelay::dueBy), oldest first, into `values`. A value never
    // passes an earlier one that is not due yet.
    void takeDueSyncValues(std::vector<uint8_t>& values, double nowSeconds);

    // --audio-delay: milliseconds the sound reaches the viewer later than the
    // picture besides the output's own queue; below zero, earlier.
    void setAudioDelay(double milliseconds) { setSeconds = milliseconds / 1000.0; }
    // A frame loop's measure of one frame: from taking its values to its
    // swap, `seconds`. Kept smoothed over the recent frames, a hitch counted
    // as a tenth of a second at most.
    void notePictureTime(double seconds);
    // The delay in use now.
    SyncDelay syncDelay() const;

    SoundSong* song = nullptr;  // the loaded module; none before a load, or when it failed
    std::string songPath;       // the path of the latest "music file" line that loaded
    float tempoUnit = 0.0f;  // module BPM / 480, set when playback starts; 0 before
    bool soundReady = false;
    bool songLoaded = false;
    bool playing = false;

    SoundSystem sound;  // lives exactly as long as the player

private:
    struct PendingValue {
        uint8_t value;
        double heardSeconds;
    };

    std::mutex pendingLock;
    std::deque<PendingValue> pending;
    double setSeconds = 0.0;
    double drawingSeconds = 0.0;
    bool pictureTimed = false;  // a frame was measured
};

extern MusicPlayer musicPlayer;
