#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "GeneratedModules.h"
#include "audio/OutputQueue.h"
#include "audio/SoundSong.h"
#include "audio/SoundSystem.h"
#include "base/FrameClock.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "shell/AuthorDisplay.h"
#include "shell/Player.h"
#include "shell/PlayerOptions.h"
#include "support/TestFiles.h"

namespace {

constexpr int heardRate = 44100;

// Picks SDL's audio driver for the life of the object.
class AudioDriverChoice {
public:
    explicit AudioDriverChoice(const std::string& driver)
    {
        if (const char* old = std::getenv("SDL_AUDIODRIVER"))
            previous = old;
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    }
    ~AudioDriverChoice()
    {
        if (previous)
            setenv("SDL_AUDIODRIVER", previous->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> previous;
};

// ---------------------------------------------------------------------------
// The queue each driver keeps ahead of the buffer its callback fills.

struct DriverQueueCase {
    const char* driver;
    int bufferFrames;
    double queueFrames;  // at 44.1 kHz
};

class HeardSyncQueue : public ::testing::TestWithParam<DriverQueueCase> {};

TEST_P(HeardSyncQueue, IsTheDriversBuffersAheadOfTheOneBeingFilled)
{
    const DriverQueueCase& c = GetParam();
    EXPECT_DOUBLE_EQ(outputQueueSeconds(c.driver, c.bufferFrames, heardRate),
                     c.queueFrames / heardRate);
}

INSTANTIATE_TEST_SUITE_P(Drivers, HeardSyncQueue, ::testing::Values(
    DriverQueueCase{"pulse", 512, 3 * 512},       // 34.8 ms: the figure measured through PulseAudio
    DriverQueueCase{"alsa", 1024, 2 * 1024},
    DriverQueueCase{"dsp", 1024, 2 * 1024},
    DriverQueueCase{"dma", 1024, 1024},
    DriverQueueCase{"arts", 1024, 2 * 1024},
    DriverQueueCase{"esd", 4096, 4096},
    DriverQueueCase{"nas", 1024, 32768 - 1024},
    DriverQueueCase{"dummy", 1024, 0},
    DriverQueueCase{"disk", 1024, 0},
    DriverQueueCase{"no-such-driver", 1024, 2 * 1024}),
    [](const ::testing::TestParamInfo<DriverQueueCase>& tested) {
        std::string name = tested.param.driver;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST(HeardSyncQueueRate, IsNoneWithoutARate)
{
    EXPECT_EQ(outputQueueSeconds("pulse", 512, 0), 0.0);
}

// ---------------------------------------------------------------------------
// A hand-driven device: buffers asked for at callback times the test gives,
// the rows' values released against a clock the test gives.

struct HeardReleaseCase {
    const char* name;
    size_t bufferFrames;
    double setMilliseconds;  // --audio-delay
    double drawingSeconds;   // the player's measured draw and swap
};

std::ostream& operator<<(std::ostream& out, const HeardReleaseCase& c)
{
    return out << c.name;
}

// When each of the module's values is heard, driven as the device would be:
// callback n at start + n buffers, the queue of pulse's 512-frame buffers.
struct HeardValue {
    int value;
    double heardSeconds;
};

constexpr double handStart = 1000.0;

std::vector<HeardValue> expectedHeardValues(const std::string& path, size_t bufferFrames,
                                            double queueSeconds)
{
    std::unique_ptr<SoundSong> song = SoundSong::fromBytes(fileBytes(path));
    std::vector<HeardValue> heard;
    for (const SyncEvent& event : song->renderSyncTimeline(heardRate)) {
        // The row is seen at the end of a stretch: frame `event.frame`, which
        // the buffer before it ends on when it falls on a boundary.
        const uint64_t buffer = (event.frame - 1) / bufferFrames;
        const double callback = handStart + double(buffer * bufferFrames) / heardRate;
        const uint64_t offset = event.frame - buffer * bufferFrames;
        heard.push_back({event.parameter, callback + queueSeconds + double(offset) / heardRate});
    }
    return heard;
}

std::vector<int> heardInts(const std::vector<uint8_t>& values)
{
    return std::vector<int>(values.begin(), values.end());
}

class HeardSyncRelease : public ::testing::TestWithParam<HeardReleaseCase> {
protected:
    TempDir folder;
};

TEST_P(HeardSyncRelease, AValueGoesToTheFrameOnScreenWhenItIsHeard)
{
    const HeardReleaseCase& c = GetParam();
    const GeneratedModule module = generateModule("flow", folder.path());
    MusicPlayer player;
    player.sound.setCallerRendered(true);  // no device, no thread: the test is the device
    player.init(1);
    player.load(module.path);
    ASSERT_TRUE(player.song);
    player.play();
    OutputTiming pulse;
    pulse.driver = "pulse";
    pulse.bufferFrames = 512;
    pulse.rate = heardRate;
    pulse.queueSeconds = outputQueueSeconds("pulse", 512, heardRate);
    player.sound.setOutputTiming(pulse);
    player.setAudioDelay(c.setMilliseconds);
    player.notePictureTime(c.drawingSeconds);

    std::vector<int16_t> buffer(2 * c.bufferFrames);
    for (uint64_t n = 0; !player.song->finished(); ++n)
        player.sound.fillBufferAt(buffer.data(), c.bufferFrames,
                                  handStart + double(n * c.bufferFrames) / heardRate);

    const std::vector<HeardValue> heard =
        expectedHeardValues(module.path, c.bufferFrames, pulse.queueSeconds);
    ASSERT_EQ(heard.size(), module.timeline.size());
    // Frame taken at `now`: on screen at now + drawing, where the sound
    // reaches the viewer `set` later than it is heard from the output.
    const double lead = c.drawingSeconds - c.setMilliseconds / 1000.0;
    std::vector<int> released;
    const auto takeAt = [&](double now) {
        std::vector<uint8_t> batch;
        player.takeDueSyncValues(batch, now);
        released.insert(released.end(), batch.begin(), batch.end());
    };
    const auto heardBefore = [&](double seconds, bool including) {
        std::vector<int> values;
        for (const HeardValue& value : heard)
            if (value.heardSeconds < seconds || (including && value.heardSeconds == seconds))
                values.push_back(value.value);
        return values;
    };
    for (size_t k = 0; k < heard.size(); ++k) {
        const HeardValue& next = heard[k];
        // Values of one row are heard together: the first of them stands for all.
        if (k > 0 && heard[k - 1].heardSeconds == next.heardSeconds)
            continue;
        const double takenAt = next.heardSeconds - lead;
        takeAt(takenAt - 1e-7);
        EXPECT_EQ(released, heardBefore(next.heardSeconds, false))
            << "just before the value " << next.value << " is due";
        takeAt(takenAt + 1e-7);
        EXPECT_EQ(released, heardBefore(next.heardSeconds, true))
            << "just after the value " << next.value << " is due";
    }
    EXPECT_EQ(released, module.values());
}

INSTANTIATE_TEST_SUITE_P(Cases, HeardSyncRelease, ::testing::Values(
    HeardReleaseCase{"rows_across_buffers", 1024, 0.0, 0.0},
    HeardReleaseCase{"rows_across_buffers_drawn_in_6_ms", 1024, 0.0, 0.006},
    HeardReleaseCase{"several_rows_in_one_buffer", 16384, 0.0, 0.006},
    HeardReleaseCase{"speakers_40_ms_later", 1024, 40.0, 0.006},
    HeardReleaseCase{"projector_25_ms_later", 4096, -25.0, 0.006}),
    [](const ::testing::TestParamInfo<HeardReleaseCase>& tested) { return tested.param.name; });

// Values keep the order they arrived in: one heard earlier than a value
// queued before it waits for that value.
TEST(HeardSyncOrder, AValueNeverPassesAnEarlierOne)
{
    MusicPlayer player;
    player.queueSyncValue(1, 10.0);
    player.queueSyncValue(2, 9.0);
    player.queueSyncValue(3, 12.0);
    std::vector<uint8_t> values;
    player.takeDueSyncValues(values, 9.5);
    EXPECT_TRUE(values.empty());
    player.takeDueSyncValues(values, 10.0);
    EXPECT_EQ(heardInts(values), (std::vector<int>{1, 2}));
    values.clear();
    player.takeDueSyncValues(values, 12.0);
    EXPECT_EQ(heardInts(values), (std::vector<int>{3}));
}

// A timeline's values (the capture's, the seeking player's) are placed in
// time by their caller: due whatever the clock says.
TEST(HeardSyncOrder, ATimelinesValuesAreDueAtOnce)
{
    MusicPlayer player;
    player.setAudioDelay(2000.0);
    player.queueSyncValue(7);
    std::vector<uint8_t> values;
    player.takeDueSyncValues(values, -1e9);
    EXPECT_EQ(heardInts(values), (std::vector<int>{7}));
}

// The player's own lag from taking a value to the swap: smoothed over the
// recent frames, so one slow frame moves it a little only, and a hitch
// counts as a tenth of a second at most.
struct PictureTimeCase {
    const char* name;
    std::vector<double> frames;
    double drawingSeconds;
};

std::ostream& operator<<(std::ostream& out, const PictureTimeCase& c)
{
    return out << c.name;
}

class HeardSyncPictureTime : public ::testing::TestWithParam<PictureTimeCase> {};

TEST_P(HeardSyncPictureTime, IsSmoothedOverRecentFrames)
{
    MusicPlayer player;
    for (double seconds : GetParam().frames)
        player.notePictureTime(seconds);
    EXPECT_DOUBLE_EQ(player.syncDelay().drawingSeconds, GetParam().drawingSeconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeardSyncPictureTime, ::testing::Values(
    PictureTimeCase{"none_yet", {}, 0.0},
    PictureTimeCase{"the_first_frame_as_it_is", {0.008}, 0.008},
    PictureTimeCase{"a_slower_frame_an_eighth", {0.008, 0.016}, 0.009},
    PictureTimeCase{"a_hitch_a_tenth_of_a_second", {0.5}, 0.1}),
    [](const ::testing::TestParamInfo<PictureTimeCase>& tested) { return tested.param.name; });

// The frame step hands on only what is heard by the time its frame shows.
struct HeardStepCase {
    const char* name;
    double heardFromNow;
    bool handled;
};

std::ostream& operator<<(std::ostream& out, const HeardStepCase& c)
{
    return out << c.name;
}

class HeardSyncFrameStep : public ::testing::TestWithParam<HeardStepCase> {};

TEST_P(HeardSyncFrameStep, HandlesOnlyTheValuesHeardByItsFrame)
{
    DemoSequence sequence;
    MusicPlayer player;
    player.queueSyncValue(0, heardClockSeconds() + GetParam().heardFromNow);
    FrameClock clock;
    sequence.handleQueuedSyncValues(player, clock);
    EXPECT_EQ(sequence.advanceRequested, GetParam().handled);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeardSyncFrameStep, ::testing::Values(
    HeardStepCase{"heard_a_second_ago", -1.0, true},
    HeardStepCase{"heard_in_an_hour", 3600.0, false}),
    [](const ::testing::TestParamInfo<HeardStepCase>& tested) { return tested.param.name; });

// ---------------------------------------------------------------------------
// The device and the silent renderer.

TEST(HeardSyncDevice, OpensWithAnObtainedSpecAndReportsItsBuffer)
{
    AudioDriverChoice driver("dummy");
    SoundSystem sound;
    ASSERT_TRUE(sound.init(heardRate, 32, 0));
    ASSERT_TRUE(sound.hasAudioDevice());
    EXPECT_EQ(sound.outputTiming().driver, "dummy");
    EXPECT_EQ(sound.outputTiming().bufferFrames, 1024);
    EXPECT_EQ(sound.outputTiming().rate, heardRate);
    EXPECT_EQ(sound.outputTiming().queueSeconds, 0.0);
    sound.close();
    EXPECT_EQ(sound.outputTiming().bufferFrames, 0);
}

// --no-sound: no device is opened, and the silent renderer still plays the
// module, so its values come in real time, heard as they are rendered.
TEST(HeardSyncDevice, WithoutSoundTheSilentRendererStillBringsTheValues)
{
    AudioDriverChoice driver("dummy");
    TempDir folder;
    const GeneratedModule module = generateModule("flow", folder.path());
    MusicPlayer player;
    player.sound.setDeviceWanted(false);
    player.init(1);
    EXPECT_FALSE(player.sound.hasAudioDevice());
    EXPECT_EQ(player.sound.outputTiming().queueSeconds, 0.0);
    player.load(module.path);
    ASSERT_TRUE(player.song);
    player.play();
    std::vector<uint8_t> values;
    EXPECT_TRUE(waitUntil([&] {
        player.takeSyncValues(values);
        return values.size() >= module.timeline.size();
    }));
    EXPECT_EQ(heardInts(values), module.values());
    player.release();
}

// The players hand --no-sound and --audio-delay to the show's music player.
TEST(HeardSyncOptions, ReachTheMusicPlayer)
{
    AudioDriverChoice driver("dummy");
    const char* const arguments[] = {"demo_windowed", "--no-sound", "--audio-delay", "-12.5"};
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(parsePlayerArguments(4, arguments, options, error)) << error;
    useSoundOptions(options);
    musicPlayer.init(1);
    EXPECT_FALSE(musicPlayer.sound.hasAudioDevice());
    EXPECT_DOUBLE_EQ(musicPlayer.syncDelay().setSeconds, -0.0125);
    musicPlayer.release();
    useSoundOptions(PlayerOptions());
    musicPlayer.init(1);
    EXPECT_TRUE(musicPlayer.sound.hasAudioDevice());
    EXPECT_DOUBLE_EQ(musicPlayer.syncDelay().setSeconds, 0.0);
    musicPlayer.release();
}

// ---------------------------------------------------------------------------
// The authoring display's line.

struct SyncDelayLineCase {
    SyncDelay delay;
    const char* line;
};

class HeardSyncDelayLine : public ::testing::TestWithParam<SyncDelayLineCase> {};

TEST_P(HeardSyncDelayLine, NamesEachPart)
{
    EXPECT_EQ(syncDelayLine(GetParam().delay), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeardSyncDelayLine, ::testing::Values(
    SyncDelayLineCase{{0.0348, 0.006, 0.005}, "audio delay 34 ms (35 output + 5 set - 6 drawing)"},
    SyncDelayLineCase{{0.0348, 0.006, -0.040}, "audio delay -11 ms (35 output - 40 set - 6 drawing)"},
    SyncDelayLineCase{{0.0, 0.0, 0.0}, "audio delay 0 ms (0 output + 0 set - 0 drawing)"}));

}  // namespace
