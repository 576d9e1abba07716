/*
 * Works out how many frames a second the player may draw, and words the result as notes.
 * chosenFrameRate looks up the refresh rate only when the options cap at it, and frameRateCap
 * turns it into the cap that runPlayer gives its pacer. The lookup goes from SDL's X window to its
 * centre on the root window, then to the screen showing that point and the timings of its mode. A
 * rate of 0 means unknown, a cap of 0 means none.
 */
#include "shell/FramePacing.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>

namespace {

// The mode's frames a second from its timings; 0 for a mode without them
// (a virtual display's).
double modeRate(const XRRModeInfo& mode)
{
    if (mode.hTotal == 0 || mode.vTotal == 0)
        return 0.0;
    // Pixels a second over pixels a frame, blanking included: 148500000 / (2200 * 1125) = 60.
    double rate = double(mode.dotClock) / (double(mode.hTotal) * double(mode.vTotal));
    // Double scan draws each line twice, which halves the rate; interlace sends half the lines per
    // pass, which doubles it, so 30 becomes 60.
    if (mode.modeFlags & RR_DoubleScan)
        rate /= 2.0;
    if (mode.modeFlags & RR_Interlace)
        rate *= 2.0;
    return rate;
}

double rateOfMode(const XRRScreenResources& resources, RRMode id)
{
    for (int m = 0; m < resources.nmode; ++m)
        if (resources.modes[m].id == id)
            return modeRate(resources.modes[m]);
    return 0.0;
}

// The rate of the mode shown where the point (x, y) of the root window is;
// the first lit screen's when no screen shows that point.
double rateAt(Display* display, Window root, int x, int y)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
        return 0.0;
    double there = 0.0;
    double first = 0.0;
    for (int c = 0; c < resources->ncrtc; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[c]);
        if (!crtc)
            continue;
        // A CRTC without a mode is switched off and shows nothing.
        if (crtc->mode != None) {
            const double rate = rateOfMode(*resources, crtc->mode);
            if (first == 0.0)
                first = rate;
            // The right and bottom edges are exclusive: with two 1920-wide screens side by side, x
            // = 1919 is on the left one and x = 1920 on the right. Where mirrored screens share
            // the point, the first with a known rate counts.
            if (x >= crtc->x && y >= crtc->y && x < crtc->x + int(crtc->width) &&
                y < crtc->y + int(crtc->height) && there == 0.0)
                there = rate;
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return there > 0.0 ? there : first;
}

double windowRefreshRate(Display* display, Window window)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Screens and their modes can be asked for only from RandR 1.2 on, so a 1.1 server gives 0.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 2))
        return 0.0;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return 0.0;
    // The window's centre, on the root window.
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, attributes.root, attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);
    return rateAt(display, attributes.root, x, y);
}

std::string rateText(double rate)
{
    // Four significant digits: 59.94 stays "59.94", and 143.98 becomes "144".
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", rate);
    return text;
}

}  // namespace

double displayRefreshRate()
{
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11)
        return 0.0;
    // SDL wants its X connection locked around outside Xlib calls. windowRefreshRate reports
    // failure as 0, so the unlock still follows.
    info.info.x11.lock_func();
    const double rate = windowRefreshRate(info.info.x11.display, info.info.x11.window);
    info.info.x11.unlock_func();
    return rate;
}

double frameRateCap(const PlayerOptions& options, double refreshRate)
{
    // A fixed limit wins over the refresh rate: 50 on a 60 Hz display gives 50.
    if (options.maxFps > 0)
        return options.maxFps;
    if (!options.capAtRefresh)
        return 0.0;
    return refreshRate > 0.0 ? refreshRate : PlayerOptions::fallbackRefreshRate;
}

double chosenFrameRate(const PlayerOptions& options)
{
    const bool needsRefresh = options.maxFps == 0 && options.capAtRefresh;
    return frameRateCap(options, needsRefresh ? displayRefreshRate() : 0.0);
}

int grantedSwapInterval()
{
    int interval = -1;
    if (SDL_GL_GetAttribute(SDL_GL_SWAP_CONTROL, &interval) != 0)
        return -1;
    return interval;
}

std::vector<std::string> pacingNotes(const PlayerOptions& options, double cap, double refreshRate,
                                     int swapInterval)
{
    std::vector<std::string> notes;
    if (options.vsync)
        notes.push_back(swapInterval > 0
                            ? "vsync: the driver waits for the display's refresh"
                            : "vsync: asked for, but the driver does not wait for the display's "
                              "refresh");
    if (cap <= 0.0)
        return notes;
    std::string note = "frames: at most " + rateText(cap) + " a second";
    // With the refresh rate unknown, the cap named is the fallback rate, and the note says why.
    if (options.maxFps == 0 && options.capAtRefresh)
        note += refreshRate > 0.0 ? ", the display's refresh rate"
                                  : ": the display's refresh rate is not known";
    notes.push_back(note);
    return notes;
}
