#include <gtest/gtest.h>

#include <vector>

#include "support/SyncPairs.h"

namespace {

struct PairingCase {
    const char* what;
    std::vector<double> flashes;
    std::vector<double> clicks;
    std::vector<double> differences;  // flash minus click, per paired flash
};

// The sync measurement pairs each flash with the click nearest to it, and
// leaves out a flash that no click came near.
TEST(SyncPairs, EachFlashPairsWithTheNearestClickWithinTheWindow)
{
    const PairingCase cases[] = {
        {"picture first", {100, 500, 900}, {130, 530, 930}, {-30, -30, -30}},
        {"picture late", {140, 548}, {130, 530}, {10, 18}},
        {"nearest of several", {450}, {100, 440, 900}, {10}},
        {"no click near", {100, 2000}, {100}, {0}},
        {"no clicks at all", {100}, {}, {}},
    };
    for (const PairingCase& c : cases)
        EXPECT_EQ(flashMinusClick(c.flashes, c.clicks, 150.0), c.differences) << c.what;
}

TEST(SyncPairs, FiguresKeepTheSignOfTheWorstDifference)
{
    const SyncFigures figures = syncFigures({-3, 4, -12, 5});
    EXPECT_EQ(figures.count, 4);
    EXPECT_DOUBLE_EQ(figures.median, 0.5);
    EXPECT_DOUBLE_EQ(figures.worst, -12);
    EXPECT_DOUBLE_EQ(figures.earliest, -12);
    EXPECT_DOUBLE_EQ(figures.latest, 5);
    EXPECT_NEAR(figures.deviation, 7.85, 0.01);
    EXPECT_EQ(describe(figures),
              "4 pairs: median 0.5 ms, sd 7.9 ms, worst -12.0 ms (-12.0 to 5.0 ms)");
    EXPECT_EQ(syncFigures({}).count, 0);
}

}  // namespace
