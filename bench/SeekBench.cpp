// Seeking on a show folder: how long a seek to its last second takes (the
// show read afresh, every frame before stepped without drawing, the frame
// drawn), against the frames per second the player draws in real time.
// With --memory SEEKS, the authoring player's own seeks instead, one after
// another to times all over the show: its resident memory after 200 of them
// and after all, and the most it held.
// usage: seek_bench SHOW_DIR [REPEATS | --memory SEEKS]
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "sequence/ShowTimeline.h"
#include "shell/Player.h"
#include "shell/SeekingPlayer.h"

namespace {

constexpr int fps = seekFramesPerSecond;
constexpr int drawnFrames = 300;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void showDrawnFrame()
{
    glFinish();
    SDL_GL_SwapBuffers();
}

// Frames per second of the player drawing the show from its start.
double drawnFramesPerSecond(ShowTimeline& timeline)
{
    readShowAfresh(timeline, fps);
    TimelineCursor cursor(timeline);
    const Clock::time_point start = Clock::now();
    int64_t frame = 0;
    bool goesOn = true;
    while (frame < drawnFrames && goesOn) {
        goesOn = stepShowFrame(frame++, fps, cursor);
        showDrawnFrame();
    }
    return double(frame) / secondsSince(start);
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double memoryMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(std::string(field) + ":", 0) == 0)
            return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    }
    return -1.0;
}

// `seeks` seeks of the authoring player, each followed by a drawn frame, to
// times spread over the show in a fixed order that jumps back and forth.
void seekMemory(int seeks)
{
    constexpr int early = 200;
    PlayerOptions options;
    options.author = true;
    SeekingPlayer player(options);
    player.open();
    player.handleKey(SDLK_SPACE);
    ShowTimeline timeline;
    readShowTimeline(timeline, fps);
    const double length = std::max(timeline.lengthSeconds(), 1.0);
    uint32_t state = 12345;
    double afterEarly = 0.0;
    for (int seek = 1; seek <= seeks; ++seek) {
        state = state * 1664525u + 1013904223u;
        player.goTo(length * double(state >> 8) / double(1u << 24));
        player.runFrame();
        if (seek == early)
            afterEarly = memoryMegabytes("VmRSS");
    }
    const double afterAll = memoryMegabytes("VmRSS");
    player.close();
    std::fprintf(stderr,
                 "seek_bench: resident memory after %d seeks %.1f MB, after %d %.1f MB; the most "
                 "%.1f MB\n",
                 std::min(early, seeks), afterEarly, seeks, afterAll, memoryMegabytes("VmHWM"));
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool memory = argc == 4 && std::strcmp(argv[2], "--memory") == 0;
    if (argc < 2 || (argc > 3 && !memory)) {
        std::fprintf(stderr, "usage: seek_bench SHOW_DIR [REPEATS | --memory SEEKS]\n");
        return 2;
    }
    const int count = argc == 2 ? 5 : std::atoi(argv[argc - 1]);
    if (count <= 0 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "seek_bench: no show folder %s or no repeat count\n", argv[1]);
        return 2;
    }
    if (!openDisplay(windowedVideoFlags))
        return 1;
    setUpGl();
    // The output is the show's echo and the knot's lines: only the figures matter.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    if (memory) {
        seekMemory(count);
        shutDown();
        releaseShow();
        return 0;
    }

    ShowTimeline timeline;
    const double drawnRate = drawnFramesPerSecond(timeline);
    const int64_t target = std::max<int64_t>(0, int64_t(std::ceil((timeline.lengthSeconds() - 1.0) * fps)));

    std::vector<double> seeks, reads;
    double stepping = 0.0;
    double coldSeek = 0.0;
    double coldRead = 0.0;
    for (int k = 0; k <= count; ++k) {
        // The first seek renders the module for its timeline, as the first
        // seek of a run does; later ones find the same module and keep it.
        if (k == 0)
            timeline = ShowTimeline();
        const Clock::time_point start = Clock::now();
        readShowAfresh(timeline, fps);
        reads.push_back(secondsSince(start));
        TimelineCursor cursor(timeline);
        const Clock::time_point stepStart = Clock::now();
        fastForward(target, fps, cursor);
        stepping = secondsSince(stepStart);
        queueFrameValues(target, fps, cursor);
        drawFrameContents();
        showDrawnFrame();
        if (k == 0) {
            coldSeek = secondsSince(start);
            coldRead = reads.back();
            reads.pop_back();
            continue;
        }
        seeks.push_back(secondsSince(start));
    }
    shutDown();
    releaseShow();
    std::sort(seeks.begin(), seeks.end());
    std::sort(reads.begin(), reads.end());
    std::fprintf(stderr,
                 "seek_bench: seek to %.2f s (frame %lld of %.2f s at %d frames per second), "
                 "%.3f s with the module's timeline rendered (reading the show %.3f s); with the "
                 "same module again, "
                 "median of %d: %.3f s (best %.3f s), of which reading the show %.3f s\n"
                 "seek_bench: stepping without drawing %.0f frames per second; the player "
                 "draws %.1f frames per second\n",
                 double(target) / fps, static_cast<long long>(target), timeline.lengthSeconds(), fps,
                 coldSeek, coldRead, count, seeks[seeks.size() / 2], seeks.front(),
                 reads[reads.size() / 2],
                 double(target) / stepping, drawnRate);
    return 0;
}
