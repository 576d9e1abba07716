#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audio/SoundSystem.h"

// Plays the show's module and turns its Zxx effect commands into sync values.
// The sound layer calls onZxx on its own thread; the values wait in a locked
// queue until the main loop handles them, in arrival order, before the frame
// step.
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
    // registered it) and returns at once.
    static void onZxx(void* context, SoundSong* song, int parameter);
    // Appends the low 8 bits of a Zxx parameter to the pending values.
    void queueSyncValue(int parameter);
    // Moves every queued value, oldest first, into `values`.
    void takeSyncValues(std::vector<uint8_t>& values);

    SoundSong* song = nullptr;  // the loaded module; none before a load, or when it failed
    std::string songPath;       // the path of the latest "music file" line that loaded
    float tempoUnit = 0.0f;  // module BPM / 480, set when playback starts; 0 before
    bool soundReady = false;
    bool songLoaded = false;
    bool playing = false;

    SoundSystem sound;  // lives exactly as long as the player

private:
    std::mutex pendingLock;
    std::vector<uint8_t> pending;
};

extern MusicPlayer musicPlayer;
