/*
 * Paces a frame loop by absolute deadlines: waitForFrame turns a frame count into a due time, and
 * the clock sleeps on the same CLOCK_MONOTONIC scale it reads.
 */
#include "base/FramePacer.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace {

class SteadyClock : public PacingClock {
public:
    double seconds() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    void sleepUntil(double deadline) override
    {
        double whole = 0.0;
        // Splits the deadline for timespec: 12.25 becomes 12 s and 250000000 ns.
        const double fraction = std::modf(deadline, &whole);
        timespec until{};
        until.tv_sec = time_t(whole);
        until.tv_nsec = long(fraction * 1e9);
        // A signal (SDL's own, the sound thread's) cuts the sleep short: go
        // back to sleep until the same deadline.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
};

}  // namespace

PacingClock& steadyClock()
{
    static SteadyClock clock;
    return clock;
}

// A negative or NaN rate fails the comparison and becomes 0, no cap.
FramePacer::FramePacer(double rate, PacingClock& pacingClock)
    : framesPerSecond(rate > 0.0 ? rate : 0.0), clock(&pacingClock)
{
}

void FramePacer::waitForFrame()
{
    if (framesPerSecond <= 0.0)
        return;
    const double now = clock->seconds();
    const double period = 1.0 / framesPerSecond;
    ++frame;
    const double due = start + double(frame) / framesPerSecond;
    // At 50 a second from start 10, frame 3 is due at 10.06: a call at 10.07 returns at once and
    // keeps the count, one at 10.09 restarts it.
    if (frame == 0 || now > due + period) {
        if (frame > 0)
            ++freshStarts;
        start = now;
        frame = 0;
        return;
    }
    if (now < due)
        clock->sleepUntil(due);
}
