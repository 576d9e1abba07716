#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/Polling.h"
#include "support/TestFiles.h"

namespace {

// A child process of the test, killed when the object goes.
class PacedChild {
public:
    // Runs `argv` (a path, or a program on the PATH) in `folder` on `display`
    // when they are given, its output gone.
    PacedChild(const std::vector<std::string>& argv, const std::string& folder,
               const std::string& display)
    {
        pid = fork();
        if (pid != 0)
            return;
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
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
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    PacedChild(const PacedChild&) = delete;
    PacedChild& operator=(const PacedChild&) = delete;

    pid_t pid = -1;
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

// The authoring player's title, "Kestova - frame N, S s, STATE"; empty
// while it has none.
std::string authorTitle(const std::string& display)
{
    const std::string command = "DISPLAY=" + display +
                                " xdotool search --name '^Kestova - frame' getwindowname %@"
                                " 2>/dev/null | tail -n 1";
    std::string title;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            title = line;
        pclose(pipe);
    }
    return title;
}

// The show's time a playing player's title shows; -1 otherwise.
double playingSeconds(const std::string& title)
{
    long long frame = 0;
    double seconds = -1.0;
    char state[32] = "";
    if (std::sscanf(title.c_str(), "Kestova - frame %lld, %lf s, %31s", &frame, &seconds, state) !=
            3 ||
        std::string(state) != "playing")
        return -1.0;
    return seconds;
}

// With --max-fps N no frame k of a run comes before its start + k / N, so
// however many of its frames the test sees (it looks at the title now and
// then and may miss some), the show's clock moves at least a frame's time
// for every frame seen but one. Counted on the show's own clock, as the
// title gives it, never on the test's: a slow machine only sees fewer.
TEST(FramePacingProcess, TheFrameCapHoldsOnTheShowsClock)
{
    TempDir dir;
    dir.write("data/globals.ksc", "new scene data\\one.ksc one\nscenes one\n");
    dir.write("data/one.ksc", "on load\nnew camera c\nend new\n");
    PacedDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const int cap = 2;
    PacedChild player({DEMO_WINDOWED_PATH, "--author", "--max-fps", std::to_string(cap)},
                      dir.path(), display.name);

    std::vector<double> seen;  // the show times of the frames seen, each once
    const double watched = 4.0;
    EXPECT_TRUE(pollUntil([&] {
        const double seconds = playingSeconds(authorTitle(display.name));
        if (seconds >= 0.0 && (seen.empty() || seconds != seen.back()))
            seen.push_back(seconds);
        return !seen.empty() && seen.back() - seen.front() >= watched;
    }));
    ASSERT_GE(seen.size(), 3u) << "the show did not play";
    // The title rounds the time to a hundredth of a second at each end.
    const double span = seen.back() - seen.front() + 0.02;
    EXPECT_LE(double(seen.size()), cap * span + 2.0)
        << seen.size() << " frames seen in " << span << " s of the show";
}

}  // namespace
