#include "sequence/MusicPlayer.h"

#include "sequence/DemoSequence.h"
#include "sequence/ScreenOverlay.h"

// Until the module player lands, the sound system is a stand-in: the
// operations keep their flags so the rest of the show behaves as it will
// with music, but nothing is loaded or played.

void MusicPlayer::init(int driverNumber)
{
    (void)driverNumber;
    soundReady = true;
}

void MusicPlayer::load(const std::string& path)
{
    (void)path;
    if (soundReady)
        songLoaded = true;
}

void MusicPlayer::play()
{
    if (songLoaded)
        playing = true;
}

void MusicPlayer::stop()
{
    playing = false;
}

void MusicPlayer::release()
{
}

void MusicPlayer::queueSyncValue(int parameter)
{
    std::lock_guard<std::mutex> guard(pendingLock);
    pending.push_back(static_cast<uint8_t>(parameter & 0xff));
}

void MusicPlayer::takeSyncValues(std::vector<uint8_t>& values)
{
    std::lock_guard<std::mutex> guard(pendingLock);
    values.insert(values.end(), pending.begin(), pending.end());
    pending.clear();
}

namespace {

// Overlay trigger for a sync value, or -1 for none.
int overlayTrigger(uint8_t value)
{
    if (value >= 1 && value <= 6)
        return value - 1;
    if (value == 27)
        return 0;
    if (value == 255)
        return 6;
    return -1;
}

}  // namespace

void handleSyncValue(uint8_t value)
{
    if (value == 0)
        demoSequence.requestAdvance();
    const int trigger = overlayTrigger(value);
    if (trigger >= 0)
        screenOverlay.sync(trigger);
    if (demoSequence.current)
        demoSequence.current->runSync(value);
}

void handlePendingSyncValues()
{
    static std::vector<uint8_t> values;  // reused so a frame allocates nothing
    values.clear();
    musicPlayer.takeSyncValues(values);
    for (uint8_t value : values)
        handleSyncValue(value);
}
