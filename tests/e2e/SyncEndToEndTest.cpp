#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/Polling.h"
#include "support/ScreenSampler.h"
#include "support/SinkRecorder.h"
#include "support/SoundServer.h"
#include "support/SyncPairs.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"

// When a sync value's flash reaches the screen against when its sound is
// heard, measured on the real program, the real sound server (PulseAudio,
// playing into a sink of its own clock) and a virtual display. The show
// clicks and flashes white together every 0.4 s; the test records the
// sink's output and watches the window's middle, pairs each flash with its
// click, and prints per run the pairs' median, spread and worst of flash
// time minus click time (negative: the picture came first).
// bench/sync-latency.sh runs it again and again for figures before a release.

namespace {

// How the player's sound reaches the server: SDL's own PulseAudio output, or
// SDL's ALSA output into ALSA's PulseAudio plug-in.
struct SoundRoute {
    const char* name;
    std::vector<std::string> environment;
};

std::ostream& operator<<(std::ostream& out, const SoundRoute& route)
{
    return out << route.name;
}

// The goal: the median flash within this of its click...
constexpr double medianLimit = 5.0;
// ...and every one within a frame at 60 frames per second.
constexpr double worstLimit = 17.0;
// A flash this far from every click belongs to none (they come 0.4 s apart).
constexpr double pairWindow = 150.0;
// The module sends more than this, and the goal holds over at least this many.
constexpr int fewestPairs = 20;

double measurementNow()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Writes the show: one scene of a black background, and the module of
// tools/make_xm.py that clicks and flashes white (Z01) on the same rows and
// ends the show with Z00. Returns how many flashes the module sends.
int writeClickShow(const TempDir& show)
{
    show.write("data/globals.ksc",
               "new scene data\\black.ksc black\nmusic on\nmusic file data\\clicks.xm\n"
               "scenes black\n");
    show.write("data/materials.ksc",
               "black,data\\none.png,GL_REPEAT,GL_REPEAT,GL_LINEAR,GL_LINEAR,0,0,0,1;\n");
    // The material names no image that exists, so it draws in its colour: black.
    show.write("data/black.ksc", "// A black picture behind everything, but for the flashes.\n"
                                 "on load\nnew background dark\nload black\nend new\n");
    const std::string command =
        "python3 " TOOLS_DIR "/make_xm.py clicks " + show.path() + "/data/clicks.xm --timeline";
    int flashes = 0;
    if (FILE* timeline = popen(command.c_str(), "r")) {
        int order, pattern, row, channel, value;
        double seconds;
        while (std::fscanf(timeline, "%d %d %d %d %d %lf", &order, &pattern, &row, &channel, &value,
                           &seconds) == 6)
            flashes += value == 1;
        if (pclose(timeline) != 0)
            return 0;
    }
    return flashes;
}

std::vector<double> flashTimes(const std::vector<ScreenSampler::Flash>& flashes)
{
    std::vector<double> times;
    for (const ScreenSampler::Flash& flash : flashes)
        times.push_back(flash.time);
    return times;
}

double widestUncertainty(const std::vector<ScreenSampler::Flash>& flashes)
{
    double widest = 0.0;
    for (const ScreenSampler::Flash& flash : flashes)
        widest = std::max(widest, flash.uncertainty);
    return widest;
}

// The flashes no click came near, in seconds after the first click.
std::string unpaired(const std::vector<ScreenSampler::Flash>& flashes,
                     const std::vector<double>& clicks)
{
    std::ostringstream text;
    text << "flashes seen at";
    for (const ScreenSampler::Flash& flash : flashes)
        if (flashMinusClick({flash.time}, clicks, pairWindow).empty())
            text << " " << (flash.time - (clicks.empty() ? 0.0 : clicks.front())) / 1000.0;
    text << " s after the first click came near no click";
    return text.str();
}

// "31.4 ms before" or "2.0 ms after", for flash minus click.
std::string flashAgainstClick(double difference)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.1f ms %s", std::fabs(difference),
                  difference < 0 ? "before" : "after");
    return text;
}

class SyncEndToEnd : public ::testing::TestWithParam<SoundRoute> {};

TEST_P(SyncEndToEnd, EachFlashShowsWhenItsClickIsHeard)
{
    TempDir show;
    const int flashesSent = writeClickShow(show);
    ASSERT_GE(flashesSent, fewestPairs) << "tools/make_xm.py did not write the clicks module";
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    SoundServer server;
    ASSERT_TRUE(server.waitUntilReady(30.0)) << "PulseAudio did not start:\n" << server.log();

    SinkRecorder recorder;
    const std::string recording =
        recorder.start(server.address(), server.cookie(), server.monitor());
    ASSERT_EQ(recording, "") << server.log();
    ScreenSampler sampler;
    sampler.start(display.name, "Kestova");

    ChildLaunch launch;
    launch.argv = {DEMO_WINDOWED_PATH};
    launch.folder = show.path();
    launch.environment = server.clientEnvironment();
    launch.environment.insert(launch.environment.end(),
                              {"DISPLAY=" + display.name, "SDL_VIDEODRIVER=x11"});
    const std::vector<std::string>& route = GetParam().environment;
    launch.environment.insert(launch.environment.end(), route.begin(), route.end());
    launch.outputFile = show.path() + "/stdout.txt";
    launch.errorFile = show.path() + "/stderr.txt";
    ChildProcess player(launch);
    ASSERT_TRUE(player.started());
    const bool windowShown =
        pollUntil([&] { return sampler.windowFound() || !player.running(); }, 30.0);
    EXPECT_TRUE(windowShown && sampler.windowFound()) << "the player's window never showed";
    // The watch ends with the last flash: a window being taken down may show
    // anything. The show ends itself with its Z00 0.7 s later.
    pollUntil([&] { return sampler.flashCount() >= flashesSent || !player.running(); }, 60.0);
    sampler.stop();
    const int status = player.waitForExit(60.0);
    const double ended = measurementNow();
    EXPECT_EQ(status, 0) << fileText(show.path() + "/stderr.txt");
    EXPECT_TRUE(recorder.waitUntilRecorded(ended, 10.0))
        << "the recording did not reach the player's end";
    recorder.stop();

    const std::vector<ScreenSampler::Flash> flashes = sampler.flashes();
    const std::vector<double> clicks = recorder.clickTimes();
    const SyncFigures figures =
        syncFigures(flashMinusClick(flashTimes(flashes), clicks, pairWindow));
    std::printf("sync %s: %zu flashes, %zu clicks, %s; screen %.0f looks a second (longest gap "
                "%.1f ms, flash start known to %.1f ms), recording latency taken off %.1f ms\n",
                GetParam().name, flashes.size(), clicks.size(), describe(figures).c_str(),
                sampler.looksPerSecond(), sampler.longestGap(), widestUncertainty(flashes),
                recorder.recordingLatency());
    std::fflush(stdout);

    ASSERT_EQ(int(clicks.size()), flashesSent)
        << "clicks heard at the sound server (loudest sample " << recorder.loudest()
        << "): the player's sound did not all go through it\n"
        << fileText(show.path() + "/stderr.txt") << server.log();
    ASSERT_EQ(figures.count, flashesSent)
        << "flashes seen in the player's window within " << pairWindow << " ms of a click; "
        << unpaired(flashes, clicks);
    EXPECT_LE(std::fabs(figures.median), medianLimit)
        << "the median flash shows " << flashAgainstClick(figures.median)
        << " its click is heard: "
        << (figures.median < 0 ? "the sync values act when their sound is rendered into the "
                                 "sound device's buffer, not when it is played"
                               : "the sync values act later than their sound is played");
    EXPECT_LE(std::fabs(figures.worst), worstLimit)
        << "a flash shows " << flashAgainstClick(figures.worst)
        << " its click is heard, more than a frame at 60 frames per second";
}

INSTANTIATE_TEST_SUITE_P(
    SoundRoutes, SyncEndToEnd,
    ::testing::Values(SoundRoute{"pulse", {"SDL_AUDIODRIVER=pulse"}},
                      SoundRoute{"alsa", {"SDL_AUDIODRIVER=alsa", "AUDIODEV=pulse"}}),
    [](const ::testing::TestParamInfo<SoundRoute>& tested) {
        return std::string(tested.param.name);
    });

}  // namespace
