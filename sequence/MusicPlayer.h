#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sequence/SoundSystem.h"

// Plays the show's module and turns its Zxx effect commands into sync values.
// The sound layer calls onZxx on its own thread; the values wait in a locked
// queue until the main loop handles them, in arrival order, before the frame
// step.
class MusicPlayer {
public:
    // "music on" (driver 1) / "music off" (driver 0): (re)starts the sound system.
    void init(int driverNumber);
    // "music file": loads the module, once the sound system is ready.
    void load(const std::string& path);
    // End of the globals file: starts playback if a load was attempted.
    void play();
    // Shutdown: stops playback if it was started.
    void stop();
    // Process exit: frees the module and closes the sound system.
    void release();

    // The sync callback, on the sound system's audio thread: queues the
    // parameter on the global player and returns at once.
    static void onZxx(SoundSong* song, int parameter);
    // Appends the low 8 bits of a Zxx parameter to the pending values.
    void queueSyncValue(int parameter);
    // Moves every queued value, oldest first, into `values`.
    void takeSyncValues(std::vector<uint8_t>& values);

    SoundSong* song = nullptr;  // the loaded module; none before a load, or when it failed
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

// The work of one sync value on the main thread: overlay trigger, scene
// advance (value 0) and the current scene's "on sync" list.
void handleSyncValue(uint8_t value);
// Handles every value queued since the last call, in arrival order.
void handlePendingSyncValues();
