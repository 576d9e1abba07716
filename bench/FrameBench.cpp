// Frame time of the player on a show folder: the real start-up, then frames
// of the real frame loop (event poll, sync values, update and draw, overlay,
// swap), timed after a warm-up. Run under tools/frame-bench.sh, which sets it
// beside a replay of the same frames from a GL trace. With a size other than
// 800x600 the window has that size and the show draws its whole 4:3 picture
// as large as fits, centred, as a capture of that size does.
// usage: frame_bench SHOW_DIR [FRAMES [WxH]]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/OptionValues.h"
#include "scene/PictureBox.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"

namespace {

constexpr int warmUpFrames = 30;
constexpr long long maxFrameSide = 16384;

// The player's window and GL state at `width` x `height`: the players' own
// opening, which boxes the picture in a window of another size.
bool openWindow(int width, int height)
{
    if (!openDisplay(windowedVideoFlags, width, height))
        return false;
    setUpGl();
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: frame_bench SHOW_DIR [FRAMES [WxH]]\n");
        return 2;
    }
    const int frames = argc >= 3 ? std::atoi(argv[2]) : 600;
    int width = showWidth;
    int height = showHeight;
    if (argc == 4 && !readFrameSize(argv[3], maxFrameSide, width, height)) {
        std::fprintf(stderr, "frame_bench: no frame size %s (WxH)\n", argv[3]);
        return 2;
    }
    if (frames <= 0 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "frame_bench: no show folder %s or no frame count\n", argv[1]);
        return 2;
    }
    if (!openWindow(width, height))
        return 1;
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
