#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/OutputQueue.h"
#include "audio/SoundSong.h"

// The player's sound system: plays one module at a time through SDL's audio
// output and reports its Zxx commands through a callback on the audio thread.
//
// Modules are rendered by libopenmpt. When no audio device can be opened (no
// sound card or server), or none is wanted, a thread of our own keeps
// rendering in real time without output, so the sync commands still arrive
// and the show goes on.
//
// The sync callback fires as a row is rendered, which is before it is heard:
// from inside the callback, rowHeardSeconds() tells when the row will be
// heard, from the time the buffer was asked for, the queue the driver in use
// keeps ahead of it (OutputQueue.h) and the row's place in the buffer.
//
// A capture of a show renders the audio itself instead, frame by frame, in
// step with the pictures: in caller-rendered mode init opens no device and
// starts no thread, and renderInto pulls the audio, the sync callback firing
// on the caller's thread.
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
    // Whether the next inits try an audio device (on unless turned off): off,
    // the silent renderer plays the songs without output from the start.
    // Kept across init() and close().
    void setDeviceWanted(bool on) { deviceWanted = on; }

    // Caller-rendered mode for the inits and loads that follow: no device, no
    // renderer thread, songs without dither. Off unless a capture asks for it.
    void setCallerRendered(bool on) { callerRendered = on; }
    bool isCallerRendered() const { return callerRendered; }
    // Caller-rendered mode only: fills `frames` interleaved 16-bit stereo
    // frames with the next audio of the playing song, calling its sync
    // callback on this thread for each row that starts on the way. Silence
    // without a song or past its end. Returns the song's frames (the rest
    // being silence); 0, with silence, in the other modes, where the audio
    // belongs to the device.
    size_t renderInto(int16_t* out, size_t frames);

    // Loads a module (path as scripts spell it). None when the file is
    // missing, empty or no module.
    SoundSong* loadSong(const std::string& path);
    // Starts `song` from wherever it stands, replacing any song playing.
    bool playSong(SoundSong* song);
    // Has `song` call `callback` with `context` for its Zxx commands from its
    // next row on; false for a song of no other system.
    bool setSyncCallback(SoundSong* song, SyncCallback callback, void* context);
    // The tempo `song` plays at now, in BPM; 0 for none.
    int songBpm(SoundSong* song);
    // The pattern and row `song` plays now; -1s for none.
    void songPlace(SoundSong* song, int32_t& pattern, int32_t& row);
    // Playing time of the whole of `song` in seconds; 0 for none.
    double songSeconds(SoundSong* song);
    // Stops `song` if it plays; once this returns the audio thread no longer
    // touches it.
    bool stopSong(SoundSong* song);
    // Moves `song` to `seconds` from its start (0 to its end); false for a
    // song of no other system.
    bool seekSong(SoundSong* song, double seconds);
    // While held, the device and the silent renderer render nothing and play
    // silence, whatever song plays: a seeking player holds the music while it
    // steps its pictures to the time it seeks, then moves the song there and
    // lets go. Kept across init() and close().
    void setHeld(bool on);
    bool isHeld() const { return held; }
    // Stops and frees a song of this system; false for anything else.
    bool freeSong(SoundSong* song);

    // What the device and the silent renderer do for each buffer: renders
    // `frames` frames of the playing song (silence while held or without
    // one), the buffer asked for at `callbackSeconds` on heardClockSeconds()'s
    // clock and so heard from that time plus the output's queue on. Public so
    // that a test can stand in for the device with a clock of its own.
    void fillBufferAt(int16_t* out, size_t frames, double callbackSeconds);
    // For the sync callback of `song`, on the thread that renders it: when
    // the row that starts now is heard, on heardClockSeconds()'s clock. Rows
    // a caller renders (renderInto) are the caller's to place in time: they
    // count as heard already (minus infinity).
    double rowHeardSeconds(const SoundSong* song) const;
    // The output's timing: the driver in use, the buffer SDL obtained and the
    // queue its driver keeps; all zero or empty without a device.
    const OutputTiming& outputTiming() const { return timing; }
    // Replaces the output's timing until the next close or init: for a test
    // standing in for a device through fillBufferAt.
    void setOutputTiming(const OutputTiming& replacement) { timing = replacement; }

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
    bool callerRendered = false;
    bool held = false;  // guarded by renderLock while a device or renderer runs
    bool deviceWanted = true;
    OutputTiming timing;

    // The buffer being rendered, for rowHeardSeconds(): when its first frame
    // is heard and the song frame it starts at. Guarded by renderLock.
    HeardBuffer renderingBuffer;
    uint64_t renderingFirstFrame = 0;

    std::vector<std::unique_ptr<SoundSong>> songs;

    std::mutex renderLock;          // guards `playingSong` and its rendering
    SoundSong* playingSong = nullptr;

    std::thread silentRenderer;
    std::mutex silentLock;
    std::condition_variable silentWake;
    bool silentQuit = false;
};
