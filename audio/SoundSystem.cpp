#include "audio/SoundSystem.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "base/FilePath.h"
#include "base/ReaderNotes.h"

namespace {

constexpr int defaultMixRate = 44100;

SDL_AudioSpec stereo16At(int rate, Uint16 frames, void (*callback)(void*, Uint8*, int), void* user)
{
    SDL_AudioSpec spec{};
    spec.freq = rate;
    spec.format = AUDIO_S16SYS;
    spec.channels = 2;
    spec.samples = frames;
    spec.callback = callback;
    spec.userdata = user;
    return spec;
}

bool sameShape(const SDL_AudioSpec& a, const SDL_AudioSpec& b)
{
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

}  // namespace

SoundSystem::~SoundSystem()
{
    close();
}

bool SoundSystem::setOutput(int output)
{
    outputKind = output;
    return true;
}

bool SoundSystem::setDriver(int driver)
{
    driverNumber = driver;
    return true;
}

bool SoundSystem::setMixer(int mixer)
{
    mixerKind = mixer;
    return true;
}

bool SoundSystem::init(int mixRate, int maxChannels, unsigned flags)
{
    (void)maxChannels;
    (void)flags;
    close();
    rate = mixRate > 0 ? mixRate : defaultMixRate;
    if (!callerRendered) {
        deviceOpen = deviceWanted && openAudioDevice();
        if (!deviceOpen)
            startSilentRenderer();
    }
    isReady = true;
    return true;
}

void SoundSystem::close()
{
    {
        std::lock_guard<std::mutex> guard(renderLock);
        playingSong = nullptr;
    }
    // Neither of these may run under renderLock: both wait for the audio
    // thread, which may be waiting for that lock.
    stopSilentRenderer();
    if (deviceOpen)
        closeAudioDevice();
    deviceOpen = false;
    timing = OutputTiming();
    isReady = false;
}

SoundSong* SoundSystem::loadSong(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes, SoundSystem::maxModuleBytes)) {
        noteHere([&] { return "module " + quoted(path) + " cannot be opened: no music plays"; });
        return nullptr;
    }
    std::unique_ptr<SoundSong> song = SoundSong::fromBytes(bytes);
    if (!song) {
        noteHere([&] {
            return "module " + quoted(path) + " is no module the player can play: no music plays";
        });
        return nullptr;
    }
    if (callerRendered)
        song->renderWithoutDither();
    songs.push_back(std::move(song));
    return songs.back().get();
}

bool SoundSystem::playSong(SoundSong* song)
{
    if (!isReady || !owns(song))
        return false;
    std::lock_guard<std::mutex> guard(renderLock);
    playingSong = song;
    return true;
}

bool SoundSystem::setSyncCallback(SoundSong* song, SyncCallback callback, void* context)
{
    if (!owns(song))
        return false;
    // The audio thread may be rendering the song: it must never see the new
    // callback with the old context.
    std::lock_guard<std::mutex> guard(renderLock);
    song->setSyncCallback(callback, context);
    return true;
}

int SoundSystem::songBpm(SoundSong* song)
{
    if (!owns(song))
        return 0;
    std::lock_guard<std::mutex> guard(renderLock);
    return song->currentTempo();
}

void SoundSystem::songPlace(SoundSong* song, int32_t& pattern, int32_t& row)
{
    pattern = row = -1;
    if (!owns(song))
        return;
    std::lock_guard<std::mutex> guard(renderLock);
    song->currentPlace(pattern, row);
}

double SoundSystem::songSeconds(SoundSong* song)
{
    if (!owns(song))
        return 0.0;
    std::lock_guard<std::mutex> guard(renderLock);
    return song->lengthSeconds();
}

bool SoundSystem::stopSong(SoundSong* song)
{
    if (!owns(song))
        return false;
    std::lock_guard<std::mutex> guard(renderLock);
    if (playingSong != song)
        return false;
    playingSong = nullptr;
    return true;
}

bool SoundSystem::freeSong(SoundSong* song)
{
    if (!owns(song))
        return false;
    stopSong(song);
    songs.erase(std::find_if(songs.begin(), songs.end(),
                             [song](const std::unique_ptr<SoundSong>& s) { return s.get() == song; }));
    return true;
}

bool SoundSystem::owns(SoundSong* song) const
{
    return song && std::any_of(songs.begin(), songs.end(),
                               [song](const std::unique_ptr<SoundSong>& s) { return s.get() == song; });
}

bool SoundSystem::seekSong(SoundSong* song, double seconds)
{
    if (!owns(song))
        return false;
    std::lock_guard<std::mutex> guard(renderLock);
    song->seek(seconds, rate);
    return true;
}

void SoundSystem::setHeld(bool on)
{
    std::lock_guard<std::mutex> guard(renderLock);
    held = on;
}

void SoundSystem::fillBuffer(int16_t* out, size_t frames)
{
    fillBufferAt(out, frames, heardClockSeconds());
}

void SoundSystem::fillBufferAt(int16_t* out, size_t frames, double callbackSeconds)
{
    std::lock_guard<std::mutex> guard(renderLock);
    if (playingSong && !held) {
        renderingBuffer = {callbackSeconds + timing.queueSeconds, rate};
        renderingFirstFrame = playingSong->renderedFrames();
        playingSong->render(out, frames, rate);
    } else {
        std::fill(out, out + 2 * frames, int16_t(0));
    }
}

double SoundSystem::rowHeardSeconds(const SoundSong* song) const
{
    // A value from no song has no place in the output: heard already.
    if (!song)
        return -std::numeric_limits<double>::infinity();
    // No lock: the callback asking runs inside the render that holds it.
    return renderingBuffer.heardAt(size_t(song->renderedFrames() - renderingFirstFrame));
}

size_t SoundSystem::renderInto(int16_t* out, size_t frames)
{
    std::lock_guard<std::mutex> guard(renderLock);
    if (!callerRendered || !playingSong) {
        std::fill(out, out + 2 * frames, int16_t(0));
        return 0;
    }
    renderingBuffer = {-std::numeric_limits<double>::infinity(), rate};
    renderingFirstFrame = playingSong->renderedFrames();
    return playingSong->render(out, frames, rate);
}

void SoundSystem::sdlAudioCallback(void* user, uint8_t* stream, int length)
{
    auto* system = static_cast<SoundSystem*>(user);
    system->fillBuffer(reinterpret_cast<int16_t*>(stream), size_t(length) / (2 * sizeof(int16_t)));
}

bool SoundSystem::openAudioDevice()
{
    // Start-up initialises only timer and video; audio is ours to bring up.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        return false;
    SDL_AudioSpec desired = stereo16At(rate, bufferFrames, &SoundSystem::sdlAudioCallback, this);
    // The obtained spec tells the buffer the driver really uses (pulse halves
    // what is asked), which the rows' heard times need.
    SDL_AudioSpec obtained{};
    if (SDL_OpenAudio(&desired, &obtained) < 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Uint16 deviceFrames = obtained.samples;
    // Given an obtained spec, SDL converts nothing: the callback would have to
    // render the device's format. A device that took another rate, format or
    // channel count is opened again without one, so that SDL converts our
    // 16-bit stereo as it always did. Its buffers then still last as long as
    // the device's (SDL converts each callback's buffer into one of them);
    // the second open reports the device's frames in `desired`.
    if (!sameShape(desired, obtained)) {
        SDL_CloseAudio();
        desired = stereo16At(rate, bufferFrames, &SoundSystem::sdlAudioCallback, this);
        if (SDL_OpenAudio(&desired, nullptr) < 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        deviceFrames = desired.samples;
    }
    char driver[32] = "";
    SDL_AudioDriverName(driver, sizeof driver);
    timing.driver = driver;
    timing.bufferFrames = deviceFrames;
    timing.rate = obtained.freq;
    timing.queueSeconds = outputQueueSeconds(timing.driver, timing.bufferFrames, timing.rate);
    SDL_PauseAudio(0);
    return true;
}

void SoundSystem::closeAudioDevice()
{
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundSystem::startSilentRenderer()
{
    silentQuit = false;
    silentRenderer = std::thread(&SoundSystem::runSilentRenderer, this);
}

void SoundSystem::stopSilentRenderer()
{
    if (!silentRenderer.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(silentLock);
        silentQuit = true;
    }
    silentWake.notify_all();
    silentRenderer.join();
}

// Stands in for the audio device: asks for one buffer at a time at the pace
// a device would, and throws the audio away.
void SoundSystem::runSilentRenderer()
{
    using Clock = std::chrono::steady_clock;
    std::vector<int16_t> scratch(2 * bufferFrames);
    const Clock::time_point start = Clock::now();
    uint64_t framesDone = 0;
    std::unique_lock<std::mutex> lock(silentLock);
    while (!silentQuit) {
        lock.unlock();
        fillBuffer(scratch.data(), bufferFrames);
        lock.lock();
        framesDone += bufferFrames;
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(double(framesDone) / rate));
        silentWake.wait_until(lock, due, [this] { return silentQuit; });
    }
}
