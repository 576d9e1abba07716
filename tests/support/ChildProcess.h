#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// What a child program is started with: its command line, the variables it
// gets on top of the test's environment, where it runs and where its
// standard output and error go ("" for /dev/null).
struct ChildLaunch {
    std::vector<std::string> argv;
    std::vector<std::string> environment;  // "NAME=value" each
    std::string folder;                    // "" for the test's own
    std::string outputFile;
    std::string errorFile;
    int keptDescriptor = -1;  // stays open in the child (Xvfb's -displayfd)
};

// A program the test started. It dies with the test program, however that
// ends (the kernel sends it SIGKILL when its parent goes), and the object
// stops it when it goes away: SIGTERM, then SIGKILL when it has not ended
// within a few seconds. Only the child's own process id is ever signalled.
class ChildProcess {
public:
    explicit ChildProcess(const ChildLaunch& launch);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid > 0; }
    // Whether it still runs; reaps it once it has ended.
    bool running();
    // Waits up to `seconds` for its end; its exit status, or -1 when it did
    // not end in time or was ended by a signal.
    int waitForExit(double seconds);
    // Asks it to end, and makes sure it has.
    void stop();

    pid_t pid = -1;

private:
    bool reaped = false;
    int status = 0;
};
