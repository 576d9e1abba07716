#pragma once

// The player's one shared notion of time, advanced once per frame by the main
// loop after drawing. The times are seconds on SDL's tick scale.
struct FrameClock {
    double delta = 0.0;     // length of the last frame; scales every speed
    double previous = 0.0;  // time of the latest tick (or of start())
    double now = 0.0;       // time of the latest tick; 0 before the first
    // false for a frame that is stepped through without being drawn (a
    // seek's fast-forward)
    bool shown = true;

    // Marks the beginning of timing: delta 1, previous = current time.
    void start();
    // Reads the time once and makes it the new frame boundary.
    void tick();
    // start() and tick() at a time the caller gives instead of SDL's, for a
    // run whose time is counted in frames rather than measured.
    void startAt(double seconds);
    void tickAt(double seconds);
};

// Current SDL time in seconds (millisecond resolution).
double currentSeconds();

extern FrameClock frameClock;
