// The pattern walkers on modules the tools write: where they find the Zxx
// cells, and that no cut of a file makes them look outside it; and the
// length the modules' headers give, which tells a cut file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "GeneratedModules.h"
#include "audio/ModuleLength.h"
#include "audio/PatternWalk.h"
#include "support/TestFiles.h"

namespace {

// Every cell a walk reports, by pattern, row and channel.
class CellsSeen : public PatternCellVisitor {
public:
    void cell(int32_t pattern, int32_t row, int32_t channel, size_t effect, size_t parameter) override
    {
        byPlace[{pattern, row, channel}] = {effect, parameter};
        highestOffset = std::max({highestOffset, effect, parameter});
    }

    std::map<std::tuple<int32_t, int32_t, int32_t>, std::pair<size_t, size_t>> byPlace;
    size_t highestOffset = 0;
};

class PatternWalk : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const GeneratedModule module = generateModule("basic", folder.path(), GetParam());
        timeline = module.timeline;
        bytes = fileBytes(module.path);
        ASSERT_FALSE(timeline.empty());
    }

    TempDir folder;
    std::vector<TimelineEvent> timeline;
    std::vector<uint8_t> bytes;
};

TEST_P(PatternWalk, FindsEveryZxxOfTheTimelineWithItsValueAtTheParameterByte)
{
    CellsSeen cells;
    ASSERT_TRUE(walkPatternCells(bytes, cells));
    for (const TimelineEvent& event : timeline) {
        SCOPED_TRACE(testing::Message() << "pattern " << event.pattern << " row " << event.row
                                        << " channel " << event.channel);
        const auto found = cells.byPlace.find({event.pattern, event.row, event.channel});
        ASSERT_NE(found, cells.byPlace.end());
        const auto [effect, parameter] = found->second;
        EXPECT_NE(effect, 0u);
        ASSERT_LT(parameter, bytes.size());
        // A packed XM cell leaves out a zero parameter: offset 0 then.
        EXPECT_EQ(parameter ? bytes[parameter] : 0, event.value);
    }
}

// A cut file either walks or is refused; either way every cell reported lies
// inside the bytes given (and the sanitizer build checks every read).
TEST_P(PatternWalk, EveryCutOfTheFileIsWalkedInsideItsBytes)
{
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        CellsSeen cells;
        walkPatternCells(cut, cells);
        ASSERT_TRUE(cells.byPlace.empty() || cells.highestOffset < length) << "cut at " << length;
    }
}

// The library plays these cut short without a word; the headers tell.
TEST_P(PatternWalk, HeadersGiveTheWholeFileAndMoreThanAnyCutOfIt)
{
    const uint64_t whole = moduleLengthFromHeaders(bytes);
    EXPECT_GT(whole, bytes.size() * 3 / 4);
    EXPECT_LE(whole, bytes.size());
    for (size_t quarters = 1; quarters <= 3; ++quarters) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() * quarters / 4);
        EXPECT_GT(moduleLengthFromHeaders(cut), cut.size()) << quarters << " quarters";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PatternWalk, ::testing::Values("xm", "it", "mptm", "s3m"),
                         [](const ::testing::TestParamInfo<const char*>& tested) {
                             return std::string(tested.param);
                         });

TEST(PatternWalkOf, OtherBytesIsRefused)
{
    const std::vector<std::vector<uint8_t>> others = {
        {},
        std::vector<uint8_t>(5000, 0x41),
        std::vector<uint8_t>(std::begin("Extended Module"), std::end("Extended Module")),
    };
    for (const std::vector<uint8_t>& bytes : others) {
        CellsSeen cells;
        EXPECT_FALSE(walkPatternCells(bytes, cells));
        EXPECT_TRUE(cells.byPlace.empty());
    }
}

}  // namespace
