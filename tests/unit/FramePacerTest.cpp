#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FramePacer.h"
#include "shell/FramePacing.h"
#include "shell/PlayerOptions.h"

namespace {

// A clock the test moves by hand: sleeping moves it to the deadline (and on
// by `lateWakeUp`, as a real sleep wakes a little after it), drawing a frame
// moves it on by the frame's work.
class HandClock : public PacingClock {
public:
    double seconds() override
    {
        ++reads;
        return now;
    }
    void sleepUntil(double deadline) override
    {
        sleeps.push_back(deadline - now);
        now = deadline + lateWakeUp;
    }

    double now = 1000.0;
    double lateWakeUp = 0.0;
    int reads = 0;
    std::vector<double> sleeps;
};

struct PacedRun {
    const char* name;
    double rate;
    double lateWakeUp;
    std::vector<double> work;        // how long each frame takes to draw
    std::vector<double> frameTimes;  // when each frame starts, from the first
    std::vector<double> sleeps;
    int restarts;
};

// Frame times land on start + k / rate whatever each frame took, as long as
// the loop keeps within a frame of them; past that the count starts afresh
// where the loop stands.
const std::vector<PacedRun> pacedRuns = {
    {"due at start plus k over the rate", 50.0, 0.0,
     {0.005, 0.005, 0.005, 0.005, 0.005},
     {0.0, 0.02, 0.04, 0.06, 0.08},
     {0.015, 0.015, 0.015, 0.015},
     0},
    {"late wake-ups shorten the next wait instead of adding up", 50.0, 0.003,
     {0.005, 0.005, 0.005, 0.005},
     {0.0, 0.023, 0.043, 0.063},
     {0.015, 0.012, 0.012},
     0},
    {"a frame late by less than a frame is made up by the next", 50.0, 0.0,
     {0.005, 0.03, 0.005, 0.005, 0.005},
     {0.0, 0.02, 0.05, 0.06, 0.08},
     {0.015, 0.005, 0.015},
     0},
    {"a stall of several frames starts the count afresh", 50.0, 0.0,
     {0.005, 0.1, 0.005, 0.005},
     {0.0, 0.02, 0.12, 0.14},
     {0.015, 0.015},
     1},
    {"a frame slower than the cap every time never sleeps", 50.0, 0.0,
     {0.05, 0.05, 0.05, 0.05},
     {0.0, 0.05, 0.10, 0.15},
     {},
     3},
    {"no cap: never sleeps", 0.0, 0.0,
     {0.005, 0.001, 0.2, 0.005},
     {0.0, 0.005, 0.006, 0.206},
     {},
     0},
};

TEST(FramePacer, PacesFramesToTheShowClock)
{
    for (const PacedRun& run : pacedRuns) {
        SCOPED_TRACE(run.name);
        HandClock clock;
        clock.lateWakeUp = run.lateWakeUp;
        FramePacer pacer(run.rate, clock);
        const double first = clock.now;
        std::vector<double> frameTimes;
        for (const double work : run.work) {
            pacer.waitForFrame();
            frameTimes.push_back(clock.now - first);
            clock.now += work;
        }
        ASSERT_EQ(frameTimes.size(), run.frameTimes.size());
        for (size_t k = 0; k < frameTimes.size(); ++k)
            EXPECT_NEAR(frameTimes[k], run.frameTimes[k], 1e-9) << "frame " << k;
        ASSERT_EQ(clock.sleeps.size(), run.sleeps.size());
        for (size_t k = 0; k < clock.sleeps.size(); ++k)
            EXPECT_NEAR(clock.sleeps[k], run.sleeps[k], 1e-9) << "sleep " << k;
        EXPECT_EQ(pacer.restarts(), run.restarts);
    }
}

TEST(FramePacer, WithoutACapNeverReadsTheClock)
{
    HandClock clock;
    FramePacer pacer(0.0, clock);
    for (int k = 0; k < 100; ++k)
        pacer.waitForFrame();
    EXPECT_EQ(clock.reads, 0);
    EXPECT_TRUE(clock.sleeps.empty());
}

// Over a long run the frames stay on the grid of the rate: 60 a second for
// ten minutes, with every frame's wake-up late, is still 60 frames in each
// second and frame k at k / 60.
TEST(FramePacer, KeepsTheRateOverALongRun)
{
    HandClock clock;
    clock.lateWakeUp = 0.0004;
    FramePacer pacer(60.0, clock);
    const double first = clock.now;
    const int frames = 60 * 600;
    for (int k = 0; k <= frames; ++k) {
        pacer.waitForFrame();
        clock.now += 0.004;
    }
    EXPECT_NEAR(clock.now - 0.004 - 0.0004 - first, 600.0, 1e-6);
    EXPECT_EQ(pacer.restarts(), 0);
}

struct CapCase {
    std::vector<const char*> arguments;
    double refreshRate;  // what the display says; 0 when unknown
    double cap;
};

TEST(FramePacerCap, TheOptionsChooseTheCap)
{
    const std::vector<CapCase> cases = {
        {{}, 75.0, 0.0},
        {{"--vsync"}, 75.0, 0.0},
        {{"--max-fps", "60"}, 75.0, 60.0},
        {{"--party"}, 59.94, 59.94},
        {{"--party"}, 0.0, PlayerOptions::fallbackRefreshRate},
        {{"--party", "--max-fps", "30"}, 75.0, 30.0},
        {{"--max-fps", "30", "--party"}, 75.0, 30.0},
    };
    for (const CapCase& c : cases) {
        std::vector<const char*> argv = {"demo_windowed"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        PlayerOptions options;
        std::string error;
        ASSERT_TRUE(parsePlayerArguments(int(argv.size()), argv.data(), options, error)) << error;
        EXPECT_DOUBLE_EQ(frameRateCap(options, c.refreshRate), c.cap)
            << c.arguments.size() << " arguments, refresh " << c.refreshRate;
    }
}

struct NotesCase {
    std::vector<const char*> arguments;
    double refreshRate;
    int swapInterval;
    std::vector<std::string> notes;
};

TEST(FramePacerCap, TheAuthorIsToldWhatPacingIsInUse)
{
    const std::string granted = "vsync: the driver waits for the display's refresh";
    const std::string refused =
        "vsync: asked for, but the driver does not wait for the display's refresh";
    const std::vector<NotesCase> cases = {
        {{}, 60.0, 1, {}},
        {{"--vsync"}, 0.0, 1, {granted}},
        {{"--vsync"}, 0.0, 0, {refused}},
        {{"--vsync"}, 0.0, -1, {refused}},
        {{"--max-fps", "50"}, 0.0, -1, {"frames: at most 50 a second"}},
        {{"--party"}, 59.94, 1, {granted, "frames: at most 59.94 a second, the display's refresh rate"}},
        {{"--party"}, 0.0, 0,
         {refused, "frames: at most 60 a second: the display's refresh rate is not known"}},
    };
    for (const NotesCase& c : cases) {
        std::vector<const char*> argv = {"demo_windowed"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        PlayerOptions options;
        std::string error;
        ASSERT_TRUE(parsePlayerArguments(int(argv.size()), argv.data(), options, error)) << error;
        const double cap = frameRateCap(options, c.refreshRate);
        EXPECT_EQ(pacingNotes(options, cap, c.refreshRate, c.swapInterval), c.notes)
            << c.arguments.size() << " arguments";
    }
}

}  // namespace
