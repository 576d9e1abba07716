/*
 * Finds a window by its title and samples its middle pixel on a separate thread, turning changes
 * from dark to bright into timed flashes. start() launches watch(), which polls for the window and
 * then repeats brightness(), note() and waitForNextLook() until stop() or a failed read. note()
 * gathers the results under a mutex that the accessors take as well, while the stop flag, the
 * found flag and the flash counter are atomics read without it.
 */
#include "support/ScreenSampler.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr long lookNanoseconds = 500000;  // two thousand looks a second
constexpr int brightLevel = 128;           // of 255, in the brightest channel

double steadyNow()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Reading a window that has just gone is an X error, which by default ends
// the program; here it only makes the read fail.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The title must match exactly and the window must be viewable, so one that is created but not yet
// mapped is passed over and found on a later look.
bool named(Display* display, Window window, const std::string& title)
{
    char* name = nullptr;
    const bool same = XFetchName(display, window, &name) && name && title == name;
    if (name)
        XFree(name);
    XWindowAttributes attributes;
    return same && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Searches only the direct children of the root window. They come in stacking order from the
// bottom, so of two matches the lower one is taken.
Window findWindow(Display* display, const std::string& title)
{
    Window root, parent, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i)
        if (named(display, children[i], title))
            found = children[i];
    if (children)
        XFree(children);
    return found;
}

// The brightest channel of one pixel; -1 when it cannot be read.
int brightness(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Takes the pixel as three 8-bit channels in the low 24 bits. Their order does not matter for
    // the maximum.
    return int(std::max({(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff}));
}

// Sleeps until the next look is due; after a look that took longer than
// the period, the next one follows at once and the pace starts again there.
void waitForNextLook(timespec& next)
{
    next.tv_nsec += lookNanoseconds;
    // Carries into the seconds, as clock_nanosleep rejects a nanosecond part of a full second:
    // 999,700,000 + 500,000 becomes 200,000 of the next second.
    if (next.tv_nsec >= 1000000000) {
        next.tv_nsec -= 1000000000;
        ++next.tv_sec;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Sleeping to an absolute time keeps the time spent on a look from adding to the period.
    if (now.tv_sec > next.tv_sec || (now.tv_sec == next.tv_sec && now.tv_nsec > next.tv_nsec))
        next = now;
    else
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

}  // namespace

ScreenSampler::~ScreenSampler()
{
    stop();
}

void ScreenSampler::start(const std::string& display, const std::string& title)
{
    // Cleared before the thread starts, or a sampler that was stopped earlier would end its new
    // watch at once. The earlier thread must have been joined by stop(), since assigning to a
    // joinable std::thread ends the program.
    stopping = false;
    watcher = std::thread(&ScreenSampler::watch, this, display, title);
}

void ScreenSampler::stop()
{
    stopping = true;
    if (watcher.joinable())
        watcher.join();
}

void ScreenSampler::watch(std::string displayName, std::string title)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return;
    const auto previousHandler = XSetErrorHandler(&ignoreXError);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    Window window = 0;
    // Leaves `window` at 0 when stop() comes before the window is found.
    while (!stopping && !(window = findWindow(display, title)))
        waitForNextLook(next);
    XWindowAttributes attributes;
    if (window && XGetWindowAttributes(display, window, &attributes)) {
        found = true;
        const int x = attributes.width / 2, y = attributes.height / 2;
        while (!stopping) {
            const double before = steadyNow();
            const int level = brightness(display, window, x, y);
            if (level < 0)
                break;  // the window has gone
            note((before + steadyNow()) / 2.0, level >= brightLevel);
            waitForNextLook(next);
        }
    }
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
}

void ScreenSampler::note(double now, bool bright)
{
    std::lock_guard<std::mutex> guard(lock);
    if (looks++ == 0)
        firstLook = now;
    else
        widestGap = std::max(widestGap, now - lastLook);
    lastLook = now;
    // A flash needs a dark look before it, so a window that is bright from the start counts only
    // after it has gone dark. With the last dark look at 100.0 ms and the first bright one at
    // 100.5, the flash is at 100.25 with an uncertainty of 0.25.
    if (bright && !wasBright && lastDark > 0.0) {
        seen.push_back({(lastDark + now) / 2.0, (now - lastDark) / 2.0});
        ++flashesSeen;
    }
    if (!bright)
        lastDark = now;
    wasBright = bright;
}

std::vector<ScreenSampler::Flash> ScreenSampler::flashes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return seen;
}

double ScreenSampler::looksPerSecond() const
{
    std::lock_guard<std::mutex> guard(lock);
    // n looks have n - 1 intervals between them: 2001 looks over 1000 ms make 2000 a second. Fewer
    // than two looks give 0.
    return lastLook > firstLook ? 1000.0 * double(looks - 1) / (lastLook - firstLook) : 0.0;
}

double ScreenSampler::longestGap() const
{
    std::lock_guard<std::mutex> guard(lock);
    return widestGap;
}
