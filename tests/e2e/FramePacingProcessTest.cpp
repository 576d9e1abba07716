#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "procedural/TorusKnot.h"
#include "support/ChildProcess.h"
#include "support/Polling.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"

namespace {

// Lines of a file, counted without reading it character by character.
long long lineCount(const std::string& path)
{
    const std::string text = fileText(path);
    long long lines = 0;
    for (const char* at = text.data(); (at = static_cast<const char*>(std::memchr(
                                             at, '\n', size_t(text.data() + text.size() - at))));
         ++at)
        ++lines;
    return lines;
}

// Every shown frame's update of a torus knot writes two lines for each
// vertex of its tube: the knot counts the frames that were drawn.
long long knotFrames(const std::string& path)
{
    return lineCount(path) / (2 * TorusKnot::vertexCount);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct PacedPlayer {
    const char* name;
    std::vector<std::string> options;  // besides the cap
};

// With --max-fps N no frame k of a run comes before its start + k / N, so a
// run that lasted T seconds, from its start to its end, drew at most
// N * T + 1 frames. T is taken from before the player starts to after it
// has gone: a slow machine only makes it longer, so the bound holds however
// slowly the player runs, and fails only when frames come faster than the
// cap. The run ends once it drew enough frames to tell.
TEST(FramePacingProcess, BothPlayersDrawAtMostTheCap)
{
    const std::vector<PacedPlayer> players = {
        {"the player", {}},
        {"the authoring player", {"--author"}},
    };
    const int cap = 2;
    const long long enough = 8;
    for (const PacedPlayer& paced : players) {
        SCOPED_TRACE(paced.name);
        TempDir dir;
        dir.write("data/globals.ksc", "new scene data\\knot.ksc knot\nscenes knot\n");
        dir.write("data/knot.ksc", "on load\nnew torusknot k\nposition 0 0 -115\nend new\n");
        VirtualDisplay display;
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        ChildLaunch launch;
        launch.argv = {DEMO_WINDOWED_PATH, "--max-fps", std::to_string(cap)};
        launch.argv.insert(launch.argv.end(), paced.options.begin(), paced.options.end());
        launch.environment = {"DISPLAY=" + display.name, "SDL_VIDEODRIVER=x11",
                              "SDL_AUDIODRIVER=dummy"};
        launch.folder = dir.path();
        launch.outputFile = dir.path() + "/stdout.txt";
        const std::string& output = launch.outputFile;

        const auto start = std::chrono::steady_clock::now();
        ChildProcess player(launch);
        EXPECT_TRUE(pollUntil([&] { return knotFrames(output) >= enough; }));
        player.stop();
        const double lasted = secondsSince(start);

        const long long frames = knotFrames(output);
        EXPECT_GE(frames, enough);
        EXPECT_LE(double(frames), cap * lasted + 1.0)
            << frames << " frames in " << lasted << " s";
    }
}

}  // namespace
