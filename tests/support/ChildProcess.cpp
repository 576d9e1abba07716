#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Polling.h"

namespace {

// NAME of "NAME=value".
std::string variableName(const std::string& variable)
{
    return variable.substr(0, variable.find('='));
}

// The test's environment with the launch's variables over it.
std::vector<std::string> childEnvironment(const std::vector<std::string>& added)
{
    std::vector<std::string> result;
    for (char** variable = environ; *variable; ++variable) {
        bool replaced = false;
        for (const std::string& mine : added)
            replaced = replaced || variableName(mine) == variableName(*variable);
        if (!replaced)
            result.push_back(*variable);
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

std::vector<char*> pointers(const std::vector<std::string>& words)
{
    std::vector<char*> result;
    for (const std::string& word : words)
        result.push_back(const_cast<char*>(word.c_str()));
    result.push_back(nullptr);
    return result;
}

void pointAt(int descriptor, const char* file)
{
    const int target = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (target >= 0) {
        dup2(target, descriptor);
        close(target);
    }
}

const char* outputPath(const std::string& file)
{
    return file.empty() ? "/dev/null" : file.c_str();
}

// In the child, between fork and exec: the test runs threads (the screen
// sampler, the sound server's client), so nothing here allocates or takes a
// lock that one of them might have held at the fork.
[[noreturn]] void becomeChild(const ChildLaunch& launch, pid_t parent, char* const* argv,
                              char* const* envp)
{
    // The kernel ends the child with the test program; a parent that went
    // before this line was reached leaves it to the init process instead.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0)
        _exit(127);
    pointAt(STDOUT_FILENO, outputPath(launch.outputFile));
    pointAt(STDERR_FILENO, outputPath(launch.errorFile));
    if (launch.keptDescriptor >= 0)
        fcntl(launch.keptDescriptor, F_SETFD, 0);
    execvpe(argv[0], argv, envp);
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const ChildLaunch& launch)
{
    if (launch.argv.empty())
        return;
    const std::vector<std::string> environment = childEnvironment(launch.environment);
    const std::vector<char*> argv = pointers(launch.argv);
    const std::vector<char*> envp = pointers(environment);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
        becomeChild(launch, parent, argv.data(), envp.data());
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::running()
{
    if (pid <= 0 || reaped)
        return false;
    if (waitpid(pid, &status, WNOHANG) == pid)
        reaped = true;
    return !reaped;
}

int ChildProcess::waitForExit(double seconds)
{
    if (!pollUntil([&] { return !running(); }, seconds) || pid <= 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::stop()
{
    if (!running())
        return;
    kill(pid, SIGTERM);
    if (waitForExit(5.0) < 0 && running()) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        reaped = true;
    }
}
