#include "sequence/MusicPlayer.h"

#include <algorithm>
#include <limits>

namespace {

// A tempo in BPM to the overlay's duration unit, BPM / 480, in single precision.
constexpr float tempoUnitPerBpm = 0.0020833334f;
constexpr int mixRate = 44100;
constexpr int maxSoftwareChannels = 32;
constexpr int mixerKind = 4;
// Weight of the newest frame in the smoothed picture time: about the last
// eight frames count, so one slow frame moves the values a little only.
constexpr double pictureTimeWeight = 0.125;
// A frame slower than this is a hitch (a scene's first frame uploading its
// textures), not how late pictures reach the screen: it counts as this long.
constexpr double longestPictureTime = 0.1;

}  // namespace

// The sound system's results are deliberately not examined: a missing module
// or a missing sound card only means a show without music.

void MusicPlayer::init(int driverNumber)
{
    sound.setOutput(SoundSystem::autodetectOutput);
    sound.setDriver(driverNumber - 1);
    sound.setMixer(mixerKind);
    sound.init(mixRate, maxSoftwareChannels, 0);
    soundReady = true;
}

void MusicPlayer::load(const std::string& path)
{
    if (!soundReady)
        return;
    // Only the latest module can ever play, so the one a later "music file"
    // line replaces is freed now rather than held until the end of the run
    // (a globals file repeating the line would otherwise pile modules up).
    if (song)
        sound.freeSong(song);
    song = sound.loadSong(path);
    songPath = song ? path : std::string();
    songLoaded = true;
}

void MusicPlayer::play()
{
    if (!songLoaded)
        return;
    sound.playSong(song);
    sound.setSyncCallback(song, &MusicPlayer::onZxx, this);
    tempoUnit = static_cast<float>(sound.songBpm(song)) * tempoUnitPerBpm;
    playing = true;
}

void MusicPlayer::stop()
{
    if (!playing)
        return;
    sound.stopSong(song);
    playing = false;
}

void MusicPlayer::stopSyncCallback()
{
    if (song)
        sound.setSyncCallback(song, nullptr, nullptr);
}

void MusicPlayer::release()
{
    if (songLoaded) {
        sound.freeSong(song);
        song = nullptr;  // no stale handle that a later song could share an address with
        songPath.clear();
    }
    if (soundReady)
        sound.close();
    soundReady = songLoaded = playing = false;
}

void MusicPlayer::onZxx(void* context, SoundSong* playingSong, int parameter)
{
    auto* player = static_cast<MusicPlayer*>(context);
    player->queueSyncValue(parameter, player->sound.rowHeardSeconds(playingSong));
}

void MusicPlayer::queueSyncValue(int parameter)
{
    queueSyncValue(parameter, -std::numeric_limits<double>::infinity());
}

void MusicPlayer::queueSyncValue(int parameter, double heardSeconds)
{
    std::lock_guard<std::mutex> guard(pendingLock);
    pending.push_back({static_cast<uint8_t>(parameter & 0xff), heardSeconds});
}

void MusicPlayer::takeSyncValues(std::vector<uint8_t>& values)
{
    std::lock_guard<std::mutex> guard(pendingLock);
    for (const PendingValue& waiting : pending)
        values.push_back(waiting.value);
    pending.clear();
}

void MusicPlayer::takeDueSyncValues(std::vector<uint8_t>& values, double nowSeconds)
{
    const double due = syncDelay().dueBy(nowSeconds);
    std::lock_guard<std::mutex> guard(pendingLock);
    while (!pending.empty() && pending.front().heardSeconds <= due) {
        values.push_back(pending.front().value);
        pending.pop_front();
    }
}

void MusicPlayer::notePictureTime(double measured)
{
    const double seconds = std::min(measured, longestPictureTime);
    drawingSeconds = pictureTimed ? drawingSeconds + pictureTimeWeight * (seconds - drawingSeconds)
                                  : seconds;
    pictureTimed = true;
}

SyncDelay MusicPlayer::syncDelay() const
{
    return {sound.outputTiming().queueSeconds, drawingSeconds, setSeconds};
}

MusicPlayer musicPlayer;
