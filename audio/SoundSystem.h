#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundSong.h"

// The player's sound system: plays one module at a time through SDL's audio
// output and reports its Zxx commands through a callback on the audio thread.
//
// Modules are rendered by libopenmpt. When no audio device can be opened (no
// sound card or server), a thread of our own keeps rendering in real time
// without output, so the sync commands still arrive and the show goes on.
//
// Every operation is made from one control thread (the main thread); the
// audio thread only renders, under `renderLock`, which the operations take
// before they touch the playing song.
class SoundSystem {
public:
    // The most of a module file that is read. No module comes near this; it
    // only keeps a path to an endless device from reading forever.
    static constexpr size_t maxModuleBytes = size_t(256) << 20;

    static constexpr int autodetectOutput = -1;
    static constexpr int defaultDriver = 0;

    SoundSystem() = default;
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Output kind for the next init: -1 lets SDL pick its audio driver (the
    // only kind there is).
    bool setOutput(int output);
    // Device for the next init. SDL offers one device, the default, so every
    // number (also -1) selects it.
    bool setDriver(int driver);
    // Mixer kind for the next init; libopenmpt does all mixing, so it is kept
    // only to be answered.
    bool setMixer(int mixer);
    // Opens the output at `mixRate` Hz, 16-bit stereo (closing an earlier
    // one first). `maxChannels` and `flags` are accepted for the callers'
    // sake; libopenmpt picks its own voices. True with a device or with the
    // silent real-time renderer that stands in for one.
    bool init(int mixRate, int maxChannels, unsigned flags);
    // Stops playback and the output. Loaded songs stay loaded.
    void close();

    // Loads a module (path as scripts spell it). None when the file is
    // missing, empty or no module.
    SoundSong* loadSong(const std::string& path);
    // Starts `song` from wherever it stands, replacing any song playing.
    bool playSong(SoundSong* song);
    bool setSyncCallback(SoundSong* song, SyncCallback callback);
    // The tempo `song` plays at now, in BPM; 0 for none.
    int songBpm(SoundSong* song);
    // Stops `song` if it plays; once this returns the audio thread no longer
    // touches it.
    bool stopSong(SoundSong* song);
    // Stops and frees a song of this system; false for anything else.
    bool freeSong(SoundSong* song);

    bool ready() const { return isReady; }
    size_t loadedSongCount() const { return songs.size(); }
    // True when output goes to a real audio device; false while the silent
    // renderer stands in.
    bool hasAudioDevice() const { return deviceOpen; }
    int mixRate() const { return rate; }
    int output() const { return outputKind; }
    int driver() const { return driverNumber; }
    int mixer() const { return mixerKind; }

private:
    static constexpr int bufferFrames = 1024;  // about 23 ms at 44.1 kHz

    static void sdlAudioCallback(void* user, uint8_t* stream, int length);
    void fillBuffer(int16_t* out, size_t frames);
    bool openAudioDevice();
    void closeAudioDevice();
    void startSilentRenderer();
    void stopSilentRenderer();
    void runSilentRenderer();
    bool owns(SoundSong* song) const;

    int outputKind = autodetectOutput;
    int driverNumber = defaultDriver;
    int mixerKind = 0;
    int rate = 44100;
    bool isReady = false;
    bool deviceOpen = false;

    std::vector<std::unique_ptr<SoundSong>> songs;

    std::mutex renderLock;          // guards `playingSong` and its rendering
    SoundSong* playingSong = nullptr;

    std::thread silentRenderer;
    std::mutex silentLock;
    std::condition_variable silentWake;
    bool silentQuit = false;
};
