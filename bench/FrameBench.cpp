// Frame time of the player on a show folder: the real start-up, then frames
// of the real frame loop (event poll, sync values, update and draw, overlay,
// swap), timed after a warm-up. Run under tools/frame-bench.sh, which sets it
// beside a replay of the same frames from a GL trace.
// usage: frame_bench SHOW_DIR [FRAMES]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sequence/ShowRun.h"
#include "shell/Player.h"

namespace {

constexpr int warmUpFrames = 30;

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: frame_bench SHOW_DIR [FRAMES]\n");
        return 2;
    }
    const int frames = argc == 3 ? std::atoi(argv[2]) : 600;
    if (frames <= 0 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "frame_bench: no show folder %s or no frame count\n", argv[1]);
        return 2;
    }
    if (!openDisplay(windowedVideoFlags))
        return 1;
    setUpGl();
    setUpInput();
    loadShow();
    bool goesOn = true;
    for (int i = 0; i < warmUpFrames && goesOn && !quitRequested; ++i)
        goesOn = runFrame();

    const auto start = std::chrono::steady_clock::now();
    int drawn = 0;
    for (; drawn < frames && goesOn && !quitRequested; ++drawn)
        goesOn = runFrame();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;

    shutDown();
    releaseShow();
    std::fprintf(stderr, "frame_bench: %d frames after %d warm-up frames, %.3f ms a frame\n",
                 drawn, warmUpFrames, drawn ? spent.count() / drawn : 0.0);
    return 0;
}
