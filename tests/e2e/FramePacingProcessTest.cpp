#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "procedural/TorusKnot.h"
#include "support/Polling.h"
#include "support/TestFiles.h"

namespace {

// A child process of the test, stopped with `stopSignal` and waited for when
// the object goes.
class PacedChild {
public:
    // Runs `argv` (a path, or a program on the PATH) in `folder` on `display`
    // when they are given; its standard output goes to `output` (or is
    // dropped), its standard error is dropped.
    PacedChild(const std::vector<std::string>& argv, const std::string& folder,
               const std::string& display, const std::string& output = "/dev/null")
    {
        pid = fork();
        if (pid != 0)
            return;
        const int quiet = open("/dev/null", O_WRONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(127);
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~PacedChild()
    {
        if (pid > 0) {
            kill(pid, stopSignal);
            waitpid(pid, nullptr, 0);
        }
    }
    PacedChild(const PacedChild&) = delete;
    PacedChild& operator=(const PacedChild&) = delete;

    pid_t pid = -1;
    int stopSignal = SIGKILL;
};

// An Xvfb of the test's own; empty name when it did not start.
struct PacedDisplay {
    PacedDisplay()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        server = std::make_unique<PacedChild>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp", "-noreset"},
            "", "");
        // Xvfb removes its lock and socket on its way out.
        server->stopSignal = SIGTERM;
        close(ready[1]);
        // Xvfb writes its display number once it takes connections.
        char digit;
        std::string number;
        while (read(ready[0], &digit, 1) == 1 && digit != '\n')
            number += digit;
        close(ready[0]);
        if (!number.empty())
            name = ":" + number;
    }

    std::unique_ptr<PacedChild> server;
    std::string name;
};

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
        PacedDisplay display;
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        std::vector<std::string> argv = {DEMO_WINDOWED_PATH, "--max-fps", std::to_string(cap)};
        argv.insert(argv.end(), paced.options.begin(), paced.options.end());
        const std::string output = dir.path() + "/stdout.txt";

        const auto start = std::chrono::steady_clock::now();
        auto player = std::make_unique<PacedChild>(argv, dir.path(), display.name, output);
        EXPECT_TRUE(pollUntil([&] { return knotFrames(output) >= enough; }));
        player.reset();  // killed and waited for
        const double lasted = secondsSince(start);

        const long long frames = knotFrames(output);
        EXPECT_GE(frames, enough);
        EXPECT_LE(double(frames), cap * lasted + 1.0)
            << frames << " frames in " << lasted << " s";
    }
}

}  // namespace
