#include "capture/StopSignals.h"

#include <atomic>
#include <csignal>

namespace {

// 0 while the capture runs, the stop signal's number once one came, or
// `finished`. One value, changed only from 0, so that a signal and the end of
// the capture cannot both win, whichever thread the signal lands on.
constexpr int finished = -1;
std::atomic<int> captureState{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

void noteStop(int signal)
{
    int running = 0;
    captureState.compare_exchange_strong(running, signal);
}

const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    // Waits and writes go on after the handler: the capture looks at the
    // flag at its next step.
    action.sa_flags = SA_RESTART;
    for (int signal : stopSignals)
        sigaction(signal, &action, nullptr);
}

int stopSignal()
{
    const int state = captureState.load();
    return state > 0 ? state : 0;
}

bool markCaptureFinished()
{
    int running = 0;
    return captureState.compare_exchange_strong(running, finished) || captureState.load() == finished;
}

int stoppedStatus(int signal)
{
    return 128 + signal;
}

const char* stopSignalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}
