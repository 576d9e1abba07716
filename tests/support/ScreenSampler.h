#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Watches the middle of a window on an X display from a thread of its own,
// about two thousand times a second, and notes each moment it turns from
// dark to bright: when a flash reached the screen (for a virtual display,
// the X server's picture of the window). Each look is one pixel read
// (XGetImage); its time is the middle of the request's round trip.
// Times are milliseconds of std::chrono::steady_clock (CLOCK_MONOTONIC).
class ScreenSampler {
public:
    // A flash's start lies between the last dark look and the first bright
    // one: `time` is halfway, `uncertainty` half the time between them.
    struct Flash {
        double time;
        double uncertainty;
    };

    ScreenSampler() = default;
    ~ScreenSampler();
    ScreenSampler(const ScreenSampler&) = delete;
    ScreenSampler& operator=(const ScreenSampler&) = delete;

    // Looks for a window named `title` on `display`, and once it is shown,
    // watches it until stop() or until the window goes.
    void start(const std::string& display, const std::string& title);
    void stop();

    bool windowFound() const { return found; }
    int flashCount() const { return flashesSeen; }
    // What the watch saw; read after stop().
    std::vector<Flash> flashes() const;
    double looksPerSecond() const;
    double longestGap() const;  // the most time between two looks, in ms

private:
    void watch(std::string display, std::string title);
    // One look at `now`: was the pixel bright?
    void note(double now, bool bright);

    std::thread watcher;
    std::atomic<bool> stopping{false};
    std::atomic<bool> found{false};
    std::atomic<int> flashesSeen{0};

    mutable std::mutex lock;
    std::vector<Flash> seen;
    long looks = 0;
    double firstLook = 0.0;
    double lastLook = 0.0;
    double widestGap = 0.0;
    double lastDark = 0.0;  // 0 until the first dark look
    bool wasBright = false;
};
