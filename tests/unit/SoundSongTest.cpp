#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "GeneratedModules.h"
#include "audio/SoundSong.h"
#include "support/TestFiles.h"

namespace {

constexpr int32_t rate = 44100;

// What the sync callback saw: each value with the module frame it fired at.
struct Reported {
    int value;
    uint64_t frame;
};
std::vector<Reported> reported;

void recordSync(void*, SoundSong* song, int parameter)
{
    reported.push_back({parameter, song->renderedFrames()});
}

std::vector<int> reportedValues()
{
    std::vector<int> values;
    for (const Reported& r : reported)
        values.push_back(r.value);
    return values;
}

// Renders the whole song in buffers of `bufferFrames`; returns the audio.
std::vector<int16_t> renderToEnd(SoundSong& song, size_t bufferFrames)
{
    std::vector<int16_t> audio;
    std::vector<int16_t> buffer(2 * bufferFrames);
    while (!song.finished()) {
        const size_t frames = song.render(buffer.data(), bufferFrames, rate);
        audio.insert(audio.end(), buffer.begin(), buffer.begin() + 2 * frames);
    }
    return audio;
}

std::unique_ptr<SoundSong> loadGenerated(const GeneratedModule& module)
{
    return SoundSong::fromBytes(fileBytes(module.path));
}

struct FlowCase {
    const char* module;
    size_t bufferFrames;
};

std::ostream& operator<<(std::ostream& out, const FlowCase& c)
{
    return out << c.module << " in buffers of " << c.bufferFrames;
}

class SyncReporting : public ::testing::TestWithParam<FlowCase> {
protected:
    void SetUp() override { reported.clear(); }
    TempDir folder;
};

// Breaks, jumps, pattern delay, pattern loop, speed and tempo changes and two
// Zxx on one row: exactly the rows that play are reported, each once per
// play, in channel order, within a sync chunk of the row's start.
TEST_P(SyncReporting, ReportsEveryZxxOfThePlayedRowsOnceInOrder)
{
    const GeneratedModule module = generateModule(GetParam().module, folder.path());
    ASSERT_FALSE(module.timeline.empty());
    std::unique_ptr<SoundSong> song = loadGenerated(module);
    ASSERT_TRUE(song);
    song->setSyncCallback(&recordSync);

    renderToEnd(*song, GetParam().bufferFrames);

    ASSERT_EQ(reportedValues(), module.values());
    for (size_t i = 0; i < reported.size(); ++i) {
        const double rowStart = module.timeline[i].seconds * rate;
        const double late = double(reported[i].frame) - rowStart;
        EXPECT_GE(late, -2.0) << "value " << reported[i].value;
        // The tool's times ignore the library's rounding of tick lengths.
        EXPECT_LE(late, SoundSong::syncChunkFrames + 0.002 * rate) << "value " << reported[i].value;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, SyncReporting, ::testing::Values(
    FlowCase{"basic", 1024},
    FlowCase{"basic", 1},
    FlowCase{"basic", 333},
    FlowCase{"flow", 1024},
    FlowCase{"flow", 4096},
    FlowCase{"delay", 512},
    FlowCase{"loop", 1024},
    FlowCase{"loop", 77}),
    [](const ::testing::TestParamInfo<FlowCase>& tested) {
        return std::string(tested.param.module) + "_in_" + std::to_string(tested.param.bufferFrames) +
               "_frame_buffers";
    });

class SyncTimeline : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { reported.clear(); }
    TempDir folder;
};

// The silent render lists the rows that play with their places, and fires at
// the very frames the sync callback does when the song plays.
TEST_P(SyncTimeline, ListsWhatTheCallbackGetsWithEachZxxPlace)
{
    const GeneratedModule module = generateModule(GetParam(), folder.path());
    ASSERT_FALSE(module.timeline.empty());
    std::unique_ptr<SoundSong> played = loadGenerated(module);
    std::unique_ptr<SoundSong> silent = loadGenerated(module);
    ASSERT_TRUE(played && silent);
    played->setSyncCallback(&recordSync);
    renderToEnd(*played, 1024);

    const std::vector<SyncEvent> events = silent->renderSyncTimeline(rate);

    EXPECT_TRUE(silent->finished());
    ASSERT_EQ(events.size(), module.timeline.size());
    ASSERT_EQ(reported.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const TimelineEvent& expected = module.timeline[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].order, expected.order);
        EXPECT_EQ(events[i].pattern, expected.pattern);
        EXPECT_EQ(events[i].row, expected.row);
        EXPECT_EQ(events[i].channel, expected.channel);
        EXPECT_EQ(events[i].parameter, expected.value);
        EXPECT_EQ(events[i].frame, reported[i].frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, SyncTimeline, ::testing::Values("basic", "flow", "delay", "loop"));

TEST(SoundSong, StopsAtTheEndOfTheModuleAndReportsNothingMore)
{
    reported.clear();
    TempDir folder;
    const GeneratedModule module = generateModule("loop", folder.path());
    std::unique_ptr<SoundSong> song = loadGenerated(module);
    ASSERT_TRUE(song);
    song->setSyncCallback(&recordSync);
    renderToEnd(*song, 1024);
    const size_t countAtEnd = reported.size();

    std::vector<int16_t> buffer(2 * 1024, 7);
    EXPECT_EQ(song->render(buffer.data(), 1024, rate), 0u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), long(buffer.size()));
    EXPECT_EQ(reported.size(), countAtEnd);
    EXPECT_TRUE(song->finished());
}

TEST(SoundSong, ReportsOnlyOnceACallbackIsSetStartingWithThePlayingRow)
{
    reported.clear();
    TempDir folder;
    const GeneratedModule module = generateModule("basic", folder.path());
    std::unique_ptr<SoundSong> song = loadGenerated(module);
    ASSERT_TRUE(song);
    // Row 0 (Z01) plays without a callback; set one while row 8 (Z07) plays.
    const size_t row8Frames = size_t(module.timeline[1].seconds * rate) + 200;
    std::vector<int16_t> buffer(2 * row8Frames);
    song->render(buffer.data(), row8Frames, rate);
    song->setSyncCallback(&recordSync);
    renderToEnd(*song, 1024);

    const std::vector<int> all = module.values();
    EXPECT_EQ(reportedValues(), std::vector<int>(all.begin() + 1, all.end()));
}

TEST(SoundSong, TellsTheModuleTempo)
{
    TempDir folder;
    std::unique_ptr<SoundSong> song = loadGenerated(generateModule("basic", folder.path()));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->currentTempo(), 125);
}

class ZxxIsSilent : public ::testing::TestWithParam<const char*> {
protected:
    TempDir folder;
};

// Measured: with the library's default macros a Zxx is a resonant filter
// command in each of these formats, also in these FastTracker-made XM files,
// and the filtered module sounds clearly different. So what plays is a copy
// without the Zxx cells, which must sound exactly like the module written
// without them, while the sync table still lists every Zxx.
TEST_P(ZxxIsSilent, WhereTheLibraryWouldFilterWithIt)
{
    const GeneratedModule withZxx = generateModule("filter", folder.path(), GetParam());
    const GeneratedModule withoutZxx = generateModule("filter-plain", folder.path(), GetParam());
    const std::vector<int16_t> plain = referenceRender(fileBytes(withoutZxx.path));
    const std::vector<int16_t> filtered = referenceRender(fileBytes(withZxx.path));
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(filtered.size(), plain.size());
    double difference = 0.0, energy = 0.0;
    for (size_t i = 0; i < plain.size(); ++i) {
        difference += std::pow(double(filtered[i]) - plain[i], 2);
        energy += std::pow(double(plain[i]), 2);
    }
    ASSERT_GT(difference / energy, 0.1) << "the library no longer gives Zxx a sound";

    std::unique_ptr<SoundSong> song = loadGenerated(withZxx);
    ASSERT_TRUE(song);
    EXPECT_TRUE(song->playsWithoutSyncCommands());
    EXPECT_EQ(song->syncCommands().size(), withZxx.timeline.size());
    const std::vector<int16_t> heard = renderToEnd(*song, 1000);
    // Dither differs between renders by at most a step or two.
    ASSERT_EQ(heard.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(heard[i], plain[i], 2) << "sample " << i;
}

// MPTM keeps IT's pattern data; the S3M is one saved by a tracker whose Zxx
// the library plays as filters (Scream Tracker's own files it plays without).
INSTANTIATE_TEST_SUITE_P(Formats, ZxxIsSilent, ::testing::Values("xm", "it", "mptm", "s3m"),
                         [](const ::testing::TestParamInfo<const char*>& tested) {
                             return std::string(tested.param);
                         });

TEST(SoundSong, ModulesWithoutZxxPlayAsTheyAre)
{
    TempDir folder;
    std::unique_ptr<SoundSong> song = loadGenerated(generateModule("filter-plain", folder.path()));
    ASSERT_TRUE(song);
    EXPECT_FALSE(song->playsWithoutSyncCommands());
    EXPECT_EQ(song->syncCommands().size(), 0u);
}

TEST(SoundSong, RejectsBytesThatAreNoModule)
{
    EXPECT_FALSE(SoundSong::fromBytes({}));
    EXPECT_FALSE(SoundSong::fromBytes(std::vector<uint8_t>(5000, 0x41)));
    std::vector<uint8_t> cutXm(std::begin("Extended Module: x"), std::end("Extended Module: x"));
    EXPECT_FALSE(SoundSong::fromBytes(cutXm));
}

TEST(BlankSyncCommands, LeavesBytesAloneWhenTheyAreNoReadableModule)
{
    TempDir folder;
    for (const char* format : {"xm", "it", "s3m"}) {
        SCOPED_TRACE(format);
        const GeneratedModule module = generateModule("basic", folder.path(), format);
        std::unique_ptr<SoundSong> song = loadGenerated(module);
        ASSERT_TRUE(song);
        const std::vector<uint8_t> whole = fileBytes(module.path);

        const std::vector<std::vector<uint8_t>> broken = {
            {},
            std::vector<uint8_t>(100, 0),
            std::vector<uint8_t>(whole.begin(), whole.begin() + 400),  // patterns cut off
        };
        for (const std::vector<uint8_t>& original : broken) {
            std::vector<uint8_t> bytes = original;
            EXPECT_FALSE(blankSyncCommands(bytes, song->syncCommands()));
            EXPECT_EQ(bytes, original);
        }
    }
}

}  // namespace
