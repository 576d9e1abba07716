#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "base/FrameClock.h"

namespace {

class FrameClockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SDL_Init(SDL_INIT_TIMER); }
    static void TearDownTestSuite() { SDL_Quit(); }
};

TEST_F(FrameClockTest, StartThenTickGivesAFirstFrameOfAboutNothing)
{
    FrameClock clock;
    clock.start();
    EXPECT_EQ(clock.delta, 1.0);
    EXPECT_EQ(clock.now, 0.0);  // start leaves `now` alone
    clock.tick();
    EXPECT_GE(clock.delta, 0.0);
    EXPECT_LT(clock.delta, 0.5);
    EXPECT_EQ(clock.now, clock.previous);
}

TEST_F(FrameClockTest, EachTickMeasuresFromThePreviousOne)
{
    FrameClock clock;
    clock.start();
    clock.tick();
    const double first = clock.now;
    // Wait on the clock itself, not a sleep: at least one millisecond passes.
    while (currentSeconds() == first) {
    }
    clock.tick();
    EXPECT_GT(clock.now, first);
    EXPECT_DOUBLE_EQ(clock.delta, clock.now - first);
    // Times are whole milliseconds.
    EXPECT_DOUBLE_EQ(clock.now * 1000.0, std::round(clock.now * 1000.0));
}

// A clock driven by frame numbers: the times given, and nothing of SDL's.
TEST(FrameClock, GivenTimesStepLikeMeasuredOnes)
{
    FrameClock clock;
    clock.startAt(0.0);
    EXPECT_EQ(clock.delta, 1.0);
    clock.tickAt(0.0);
    EXPECT_EQ(clock.now, 0.0);
    EXPECT_EQ(clock.delta, 0.0);
    clock.tickAt(1.0 / 60.0);
    EXPECT_EQ(clock.now, 1.0 / 60.0);
    EXPECT_EQ(clock.delta, 1.0 / 60.0);
    EXPECT_EQ(clock.previous, clock.now);
    clock.tickAt(2.0 / 60.0);
    EXPECT_DOUBLE_EQ(clock.delta, 1.0 / 60.0);
}

}  // namespace
