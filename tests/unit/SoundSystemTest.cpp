#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "GeneratedModules.h"
#include "audio/SoundSystem.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "support/TestFiles.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* variable, const std::string& value) : name(variable)
    {
        if (const char* old = std::getenv(variable))
            previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

// Sync values a test's own callback collected on the audio thread.
std::mutex collectedLock;
std::vector<int> collected;

void collectSync(void*, SoundSong*, int parameter)
{
    std::lock_guard<std::mutex> guard(collectedLock);
    collected.push_back(parameter);
}

std::vector<int> collectedValues()
{
    std::lock_guard<std::mutex> guard(collectedLock);
    return collected;
}

void clearCollected()
{
    std::lock_guard<std::mutex> guard(collectedLock);
    collected.clear();
}

// Takes values from the player's queue until `count` have arrived (or the
// generous limit passes).
std::vector<int> takeQueuedValues(size_t count)
{
    std::vector<int> values;
    waitUntil([&] {
        std::vector<uint8_t> batch;
        musicPlayer.takeSyncValues(batch);
        values.insert(values.end(), batch.begin(), batch.end());
        return values.size() >= count;
    });
    return values;
}

void resetMusicPlayer()
{
    musicPlayer.stop();
    musicPlayer.release();
    musicPlayer.song = nullptr;
    musicPlayer.tempoUnit = 0.0f;
    musicPlayer.soundReady = musicPlayer.songLoaded = musicPlayer.playing = false;
    std::vector<uint8_t> stale;
    musicPlayer.takeSyncValues(stale);
}

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { resetMusicPlayer(); }
    void TearDown() override { resetMusicPlayer(); }
    TempDir folder;
};

double correlation(const std::vector<int16_t>& a, size_t offset, const std::vector<int16_t>& b)
{
    double ab = 0, aa = 0, bb = 0, sa = 0, sb = 0;
    const size_t n = b.size();
    for (size_t i = 0; i < n; ++i) {
        const double x = a[offset + i], y = b[i];
        ab += x * y; aa += x * x; bb += y * y; sa += x; sb += y;
    }
    const double cov = ab - sa * sb / n;
    return cov / std::sqrt((aa - sa * sa / n) * (bb - sb * sb / n));
}

size_t firstSound(const std::vector<int16_t>& audio)
{
    size_t i = 0;
    while (i < audio.size() && audio[i] == 0)
        ++i;
    return i;
}

size_t endOfSound(const std::vector<int16_t>& audio)
{
    size_t end = audio.size();
    while (end > 0 && audio[end - 1] == 0)
        --end;
    return end;
}

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Headless, through SDL's disk writer running in real time: every Zxx arrives
// once and in order, and what reaches the device is the module's own audio.
TEST(SoundSystem, PlaysTheModuleToTheDeviceAndReportsEveryZxx)
{
    TempDir folder;
    const std::string output = folder.path() + "/out.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", output);
    ScopedEnv pace("SDL_DISKAUDIODELAY", "23");
    const GeneratedModule module = generateModule("basic", folder.path());
    clearCollected();

    SoundSystem sound;
    sound.setOutput(SoundSystem::autodetectOutput);
    sound.setDriver(0);
    sound.setMixer(4);
    ASSERT_TRUE(sound.init(44100, 32, 0));
    ASSERT_TRUE(sound.hasAudioDevice());
    SoundSong* song = sound.loadSong(module.path);
    ASSERT_TRUE(song);
    ASSERT_TRUE(sound.playSong(song));
    ASSERT_TRUE(sound.setSyncCallback(song, &collectSync, nullptr));
    ASSERT_TRUE(waitUntil([&] { return song->finished(); }));
    sound.close();  // the last buffer is on disk once the device is closed

    EXPECT_EQ(collectedValues(), module.values());
    const std::vector<int16_t> written = samplesOf(fileBytes(output));
    const std::vector<int16_t> reference = referenceRender(fileBytes(module.path));
    ASSERT_FALSE(reference.empty());
    const size_t start = firstSound(written) - firstSound(reference);
    ASSERT_LT(start, written.size());
    ASSERT_GE(written.size(), start + reference.size());
    const long soundLength = long(endOfSound(written) - start);
    EXPECT_NEAR(soundLength, long(endOfSound(reference)), 2 * 1024);
    EXPECT_GT(correlation(written, start, reference), 0.99);
    EXPECT_TRUE(sound.freeSong(song));
}

TEST(SoundSystem, MissingEmptyOrGarbageModulesLoadNothing)
{
    TempDir folder;
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SoundSystem sound;
    sound.init(44100, 32, 0);
    const std::vector<std::string> paths = {
        folder.path() + "/missing.xm",
        folder.write("empty.xm", ""),
        folder.write("text.xm", "this is no module at all\n"),
        folder.write("noise.xm", std::string(3000, '\x9c')),
        folder.path(),  // a folder
    };
    for (const std::string& path : paths)
        EXPECT_EQ(sound.loadSong(path), nullptr) << path;

    EXPECT_FALSE(sound.playSong(nullptr));
    EXPECT_FALSE(sound.setSyncCallback(nullptr, &collectSync, nullptr));
    EXPECT_EQ(sound.songBpm(nullptr), 0);
    EXPECT_FALSE(sound.stopSong(nullptr));
    EXPECT_FALSE(sound.freeSong(nullptr));
}

// The audio thread renders under the lock that stop and free take, so a song
// freed while it plays is never touched again (the sanitizer build checks).
TEST(SoundSystem, FreesAndClosesSafelyWhilePlaying)
{
    TempDir folder;
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const GeneratedModule module = generateModule("basic", folder.path());
    SoundSystem sound;
    for (int round = 0; round < 8; ++round) {
        ASSERT_TRUE(sound.init(44100, 32, 0));
        SoundSong* song = sound.loadSong(module.path);
        ASSERT_TRUE(song);
        sound.playSong(song);
        sound.setSyncCallback(song, &collectSync, nullptr);
        ASSERT_TRUE(waitUntil([&] { return song->renderedFrames() > 0; }));
        if (round % 2)
            sound.close();
        EXPECT_TRUE(sound.freeSong(song));
        EXPECT_FALSE(sound.freeSong(song));
    }
    // And a song left loaded is freed with the system.
    ASSERT_TRUE(sound.init(44100, 32, 0));
    SoundSong* left = sound.loadSong(module.path);
    sound.playSong(left);
    EXPECT_TRUE(waitUntil([&] { return left->renderedFrames() > 0; }));
}

// A capture pulls the audio itself: no device and no thread render, every
// Zxx is reported during the pull that reaches its row, and two runs give the
// same samples (no random dither), which are the module's own audio.
TEST(SoundSystem, CallerRenderedModePlaysOnlyWhatIsPulledAndTheSameEveryRun)
{
    TempDir folder;
    const GeneratedModule module = generateModule("basic", folder.path());
    const std::vector<int16_t> reference = referenceRender(fileBytes(module.path));
    ASSERT_FALSE(reference.empty());
    constexpr size_t pull = 735;  // one frame's share at 60 frames per second
    std::vector<int16_t> runs[2];
    for (std::vector<int16_t>& audio : runs) {
        SoundSystem sound;
        sound.setCallerRendered(true);
        ASSERT_TRUE(sound.init(44100, 32, 0));
        EXPECT_FALSE(sound.hasAudioDevice());
        SoundSong* song = sound.loadSong(module.path);
        ASSERT_TRUE(song);
        ASSERT_TRUE(sound.playSong(song));
        clearCollected();
        ASSERT_TRUE(sound.setSyncCallback(song, &collectSync, nullptr));
        EXPECT_NEAR(sound.songSeconds(song), module.timeline.back().seconds, 0.1);
        std::vector<int16_t> chunk(2 * pull);
        size_t got = pull;
        while (got == pull) {
            got = sound.renderInto(chunk.data(), pull);
            audio.insert(audio.end(), chunk.begin(), chunk.begin() + 2 * got);
        }
        EXPECT_EQ(song->renderedFrames(), audio.size() / 2);  // nobody else rendered
        EXPECT_EQ(collectedValues(), module.values());
        EXPECT_EQ(sound.renderInto(chunk.data(), pull), 0u);  // past the end: silence
        EXPECT_EQ(chunk, std::vector<int16_t>(2 * pull, 0));
    }
    EXPECT_TRUE(runs[0] == runs[1]);
    ASSERT_EQ(runs[0].size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_NEAR(runs[0][i], reference[i], 2) << "sample " << i;  // the reference dithers
}

// With a device the song belongs to the device: a pull takes nothing from it.
TEST(SoundSystem, OutsideCallerRenderedModeAPullGivesSilence)
{
    TempDir folder;
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const GeneratedModule module = generateModule("basic", folder.path());
    SoundSystem sound;
    ASSERT_TRUE(sound.init(44100, 32, 0));
    SoundSong* song = sound.loadSong(module.path);
    ASSERT_TRUE(sound.playSong(song));
    std::vector<int16_t> chunk(2 * 64, 1);
    EXPECT_EQ(sound.renderInto(chunk.data(), 64), 0u);
    EXPECT_EQ(chunk, std::vector<int16_t>(2 * 64, 0));
}

struct PlayerCase {
    int driverNumber;
    const char* sdlDriver;
    bool device;  // false: the silent real-time renderer stands in
};

std::ostream& operator<<(std::ostream& out, const PlayerCase& c)
{
    return out << "driver number " << c.driverNumber << ", SDL driver " << c.sdlDriver;
}

class MusicPlayerPlays : public MusicPlayerTest,
                         public ::testing::WithParamInterface<PlayerCase> {};

// "music on" and "music off" both play; without a usable device the silent
// renderer keeps the sync values coming in real time.
TEST_P(MusicPlayerPlays, QueuesEveryZxxForTheMainLoopAndSetsTheTempoUnit)
{
    ScopedEnv driver("SDL_AUDIODRIVER", GetParam().sdlDriver);
    const GeneratedModule module = generateModule("flow", folder.path());

    musicPlayer.init(GetParam().driverNumber);
    EXPECT_TRUE(musicPlayer.soundReady);
    EXPECT_EQ(musicPlayer.sound.output(), -1);
    EXPECT_EQ(musicPlayer.sound.driver(), GetParam().driverNumber - 1);
    EXPECT_EQ(musicPlayer.sound.mixer(), 4);
    EXPECT_EQ(musicPlayer.sound.mixRate(), 44100);
    EXPECT_EQ(musicPlayer.sound.hasAudioDevice(), GetParam().device);
    musicPlayer.load(module.path);
    ASSERT_TRUE(musicPlayer.song);
    musicPlayer.play();
    EXPECT_TRUE(musicPlayer.playing);
    EXPECT_EQ(musicPlayer.tempoUnit, 125.0f * 0.0020833334f);
    EXPECT_NEAR(musicPlayer.tempoUnit, 0.26, 0.001);

    const std::vector<int> values = takeQueuedValues(module.timeline.size());
    EXPECT_EQ(values, module.values());
    musicPlayer.stop();
    EXPECT_FALSE(musicPlayer.playing);
}

INSTANTIATE_TEST_SUITE_P(Drivers, MusicPlayerPlays, ::testing::Values(
    PlayerCase{1, "dummy", true},
    PlayerCase{0, "dummy", true},
    PlayerCase{1, "no-such-driver", false},
    PlayerCase{0, "no-such-driver", false}),
    [](const ::testing::TestParamInfo<PlayerCase>& tested) {
        return std::string(tested.param.driverNumber ? "music_on" : "music_off") +
               (tested.param.device ? "_with_device" : "_without_device");
    });

TEST_F(MusicPlayerTest, AFailedLoadStillCountsAsAttemptedAndPlaysNothing)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    musicPlayer.init(1);
    musicPlayer.load(folder.path() + "/missing.xm");
    EXPECT_TRUE(musicPlayer.songLoaded);
    EXPECT_EQ(musicPlayer.song, nullptr);
    musicPlayer.play();
    EXPECT_TRUE(musicPlayer.playing);
    EXPECT_EQ(musicPlayer.tempoUnit, 0.0f);
}

// Each "music file" line replaces the module; the one replaced could never
// play again, so it does not stay loaded.
TEST_F(MusicPlayerTest, ALaterMusicFileLineFreesTheModuleItReplaces)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const GeneratedModule module = generateModule("basic", folder.path());
    musicPlayer.init(1);
    for (int line = 0; line < 3; ++line)
        musicPlayer.load(module.path);
    EXPECT_NE(musicPlayer.song, nullptr);
    EXPECT_EQ(musicPlayer.sound.loadedSongCount(), 1u);
}

// The callback play() registers carries its own player: a second player (a
// tool's, a capture's) queues its song's values on itself, never on the
// show's player.
TEST_F(MusicPlayerTest, QueuesItsSongsValuesOnItselfAlone)
{
    const GeneratedModule module = generateModule("flow", folder.path());
    MusicPlayer own;
    own.sound.setCallerRendered(true);
    own.init(1);
    own.load(module.path);
    ASSERT_TRUE(own.song);
    own.play();
    constexpr size_t pull = 1024;
    std::vector<int16_t> chunk(2 * pull);
    while (own.sound.renderInto(chunk.data(), pull) == pull) {
    }
    std::vector<uint8_t> ownValues, showValues;
    own.takeSyncValues(ownValues);
    musicPlayer.takeSyncValues(showValues);
    EXPECT_EQ(std::vector<int>(ownValues.begin(), ownValues.end()), module.values());
    EXPECT_TRUE(showValues.empty());
}

TEST_F(MusicPlayerTest, StopAndReleaseDoNothingUnlessTheirFlagsAreSet)
{
    musicPlayer.stop();
    musicPlayer.release();
    EXPECT_FALSE(musicPlayer.sound.ready());
    EXPECT_FALSE(musicPlayer.playing);
}

struct MusicLinesCase {
    const char* lines;
    bool plays;
};

std::ostream& operator<<(std::ostream& out, const MusicLinesCase& c)
{
    return out << '"' << c.lines << '"';
}

std::string musicLinesCaseName(size_t index)
{
    static const char* const names[] = {"file_before_on", "on_then_file", "off_then_file"};
    return names[index];
}

class MusicFromGlobals : public MusicPlayerTest,
                         public ::testing::WithParamInterface<MusicLinesCase> {};

// The globals file's music lines in their order: a "music file" line read
// before the sound system is up loads nothing, and so nothing plays.
TEST_P(MusicFromGlobals, LoadsOnlyOnceTheSoundSystemIsUp)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    generateModule("basic", folder.path() + "/music");
    folder.write("data/globals.ksc", GetParam().lines);
    WorkingDirectory inFolder(folder.path());
    StdoutCapture echo;
    {
        DemoSequence sequence;
        sequence.loadGlobals("data\\globals.ksc");
        EXPECT_TRUE(musicPlayer.soundReady);
        EXPECT_EQ(musicPlayer.playing, GetParam().plays);
        EXPECT_EQ(musicPlayer.song != nullptr, GetParam().plays);
        EXPECT_EQ(musicPlayer.tempoUnit, GetParam().plays ? 125.0f * 0.0020833334f : 0.0f);
        if (GetParam().plays) {
            const std::vector<int> first = takeQueuedValues(1);
            ASSERT_FALSE(first.empty());
            EXPECT_EQ(first.front(), 1);
        }
        musicPlayer.stop();
    }
    echo.finish();
}

INSTANTIATE_TEST_SUITE_P(Orders, MusicFromGlobals, ::testing::Values(
    MusicLinesCase{"music file music\\basic.xm\nmusic on\nscenes\n", false},
    MusicLinesCase{"music on\nmusic file music\\basic.xm\nscenes\n", true},
    MusicLinesCase{"music off\nmusic file music\\basic.xm\nscenes\n", true}),
    [](const ::testing::TestParamInfo<MusicLinesCase>& tested) { return musicLinesCaseName(tested.index); });

}  // namespace
