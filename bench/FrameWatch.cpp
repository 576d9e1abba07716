// Watches a player's frames from outside the player: every frame a swap
// puts on the X display damages the player's window, and the X server
// reports each damage (the DAMAGE extension). Waits for a top-level window
// whose name starts with TITLE, notes when each frame reaches the display
// until the window goes, and prints how many frames came, at what rate and
// how evenly. Nothing in the player itself changes for it.
// usage: frame_watch [TITLE]   (default "Kestova"), on the player's DISPLAY
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The name as it is set, in whatever encoding (SDL sets it as UTF-8 text,
// which XFetchName does not return).
bool nameStartsWith(Display* display, Window window, const std::string& title)
{
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    const std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return text.compare(0, title.size(), title) == 0;
}

Window findTopLevel(Display* display, const std::string& title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned k = 0; k < count && found == None; ++k)
            if (nameStartsWith(display, children[k], title))
                found = children[k];
        XFree(children);
    }
    return found;
}

Window waitForTopLevel(Display* display, const std::string& title)
{
    Window top = None;
    while ((top = findTopLevel(display, title)) == None) {
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return top;
}

// Damage reports for the window and everything below it: GL draws into a
// child of the window the title is on.
void watchTree(Display* display, Window window)
{
    XSelectInput(display, window, StructureNotifyMask | SubstructureNotifyMask);
    XDamageCreate(display, window, XDamageReportRawRectangles);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned k = 0; k < count; ++k)
            watchTree(display, children[k]);
        XFree(children);
    }
}

// A window may go between being listed and being watched.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
    return values[at];
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string title = argc > 1 ? argv[1] : "Kestova";
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0, major = 0, minor = 0;
    // The server takes DAMAGE requests only after the version is agreed on.
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XDamageQueryVersion(display, &major, &minor)) {
        std::fprintf(stderr, "frame_watch: no X display with the DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    std::map<Drawable, std::vector<double>> reports;  // when each window was drawn on
    // SDL makes a first window and replaces it while it sets the video
    // mode: a window that goes before any frame came is followed by the next.
    for (bool watching = true; watching;) {
        const Window top = waitForTopLevel(display, title);
        watchTree(display, top);
        for (bool open = true; open;) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                // A swap puts the whole frame at once: one report. (`more`
                // only says that further reports wait, often the next frame's.)
                const XDamageNotifyEvent& damage = reinterpret_cast<XDamageNotifyEvent&>(event);
                reports[damage.drawable].push_back(monotonicSeconds());
            } else if (event.type == CreateNotify) {
                watchTree(display, event.xcreatewindow.window);
            } else if (event.type == DestroyNotify && event.xdestroywindow.window == top) {
                open = false;
            }
        }
        watching = reports.empty();
    }
    XCloseDisplay(display);

    // A swap into GL's window is reported for the windows around it too: the
    // frames are those of the window drawn on most.
    std::vector<double> frames;
    for (const auto& [window, times] : reports)
        if (times.size() > frames.size())
            frames = times;

    // The first frames are the black one before the show is read and the
    // wait while it is read; the last is the black one at the end.
    const size_t skipped = 2;
    if (frames.size() < skipped + 3) {
        std::fprintf(stderr, "frame_watch: only %zu frames came\n", frames.size());
        return 1;
    }
    std::vector<double> intervals;
    for (size_t k = skipped + 1; k + 1 < frames.size(); ++k)
        intervals.push_back(frames[k] - frames[k - 1]);
    const double span = frames[frames.size() - 2] - frames[skipped];
    std::printf("frames %zu, %.2f a second, interval median %.2f ms, p99 %.2f ms\n",
                intervals.size() + 1, double(intervals.size()) / span,
                1000.0 * percentile(intervals, 0.5), 1000.0 * percentile(intervals, 0.99));
    return 0;
}
