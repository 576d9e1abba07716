/*
 * Starts a player as a child process with its own working directory, environment and redirected
 * output, and collects its exit status. The child is reaped once, either by waitForExit() or by
 * the destructor.
 */
#include "support/ShownPlayer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/Polling.h"
#include "support/TestFiles.h"

ShownPlayer::ShownPlayer(const char* program, const std::string& showFolder,
                         const std::string& display, const std::vector<std::string>& options)
    : folder(showFolder)
{
    std::remove((folder + "/stdout.txt").c_str());
    std::remove((folder + "/stderr.txt").c_str());
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& option : options)
        argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        // The directory changes before execv, so a relative `program` path is resolved from the
        // show folder.
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::freopen("stdout.txt", "w", stdout);
        std::freopen("stderr.txt", "w", stderr);
        execv(program, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
}

ShownPlayer::~ShownPlayer()
{
    // After a failed fork `pid` is -1, and kill(-1) would signal every process the user may
    // signal. A reaped child is left alone because its id may be in use again.
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

int ShownPlayer::waitForExit(double seconds)
{
    int status = 0;
    if (!pollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds))
        return -1;
    exited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShownPlayer::standardOutput() const
{
    return fileText(folder + "/stdout.txt");
}

std::string ShownPlayer::standardError() const
{
    return fileText(folder + "/stderr.txt");
}
