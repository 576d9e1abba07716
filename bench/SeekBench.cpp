// Seeking on a show folder: how long a seek to its last second takes (the
// show read afresh, every frame before stepped without drawing, the frame
// drawn), against the frames per second the player draws in real time.
// usage: seek_bench SHOW_DIR [REPEATS]
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "sequence/ShowTimeline.h"
#include "shell/Player.h"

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

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: seek_bench SHOW_DIR [REPEATS]\n");
        return 2;
    }
    const int repeats = argc == 3 ? std::atoi(argv[2]) : 5;
    if (repeats <= 0 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "seek_bench: no show folder %s or no repeat count\n", argv[1]);
        return 2;
    }
    if (!openDisplay(windowedVideoFlags))
        return 1;
    setUpGl();
    // The output is the show's echo and the knot's lines: only the figures matter.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;

    ShowTimeline timeline;
    const double drawnRate = drawnFramesPerSecond(timeline);
    const int64_t target = std::max<int64_t>(0, int64_t(std::ceil((timeline.lengthSeconds() - 1.0) * fps)));

    std::vector<double> seeks, reads;
    double stepping = 0.0;
    double coldSeek = 0.0;
    double coldRead = 0.0;
    for (int k = 0; k <= repeats; ++k) {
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
                 coldSeek, coldRead, repeats, seeks[seeks.size() / 2], seeks.front(), reads[reads.size() / 2],
                 double(target) / stepping, drawnRate);
    return 0;
}
