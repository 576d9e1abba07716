#pragma once

#include <cstdint>

// Where a frame loop reads the time and sleeps: the machine's steady clock,
// or one a test drives by hand.
class PacingClock {
public:
    virtual ~PacingClock() = default;
    // Seconds on a clock that never goes back.
    virtual double seconds() = 0;
    // Sleeps until seconds() reads at least `deadline`.
    virtual void sleepUntil(double deadline) = 0;
};

// The machine's monotonic clock; sleeps with clock_nanosleep to an absolute
// time, so a wake-up never adds to the next one's error.
PacingClock& steadyClock();

// Holds a frame loop to at most `framesPerSecond` frames a second by
// sleeping, never by spinning. Frame k of a run is due at start + k / rate,
// counted from the run's first frame, so the frames stay evenly spaced on the
// show's clock: a late wake-up shortens the next wait instead of pushing
// every later frame back. A loop that falls more than a frame behind (a slow
// frame, a seek, a stall) starts counting afresh from where it stands rather
// than racing through frames to catch up.
class FramePacer {
public:
    // A rate of 0 is no cap: the pacer never sleeps and never reads the clock.
    explicit FramePacer(double framesPerSecond = 0.0, PacingClock& clock = steadyClock());

    // Sleeps until the next frame is due; called once at the start of every
    // pass of the frame loop. The first call starts the count.
    void waitForFrame();

    double rate() const { return framesPerSecond; }
    // How many times the loop fell more than a frame behind and the count
    // started afresh.
    int restarts() const { return freshStarts; }

private:
    double framesPerSecond;
    PacingClock* clock;
    double start = 0.0;  // when frame 0 of the count was due
    int64_t frame = -1;  // the frame of the count the loop is at; -1 before the first
    int freshStarts = 0;
};
