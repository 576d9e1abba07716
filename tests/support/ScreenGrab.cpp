/*
 * Reads the whole screen or one window's position from an X server, over a connection opened and
 * closed within each call. A display that cannot be opened gives the default, all-zero result
 * instead of an error. Pixels are converted through the image's colour masks, so the result is
 * 8-bit RGB whatever the channel order.
 */
#include "support/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Where a colour channel sits in a pixel value, from its mask.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    // For mask 0xff00 the loop ends at 8. A zero mask has no lowest bit to find and would loop
    // forever without the first test.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint8_t channel(unsigned long pixel, unsigned long mask)
{
    // Scales the channel to 0..255 by its largest value: with mask 0xf800 `top` is 31, and a
    // stored 16 becomes 16 * 255 / 31 = 131. A zero mask gives 0 instead of a division by zero.
    const unsigned long top = mask >> shiftOf(mask);
    return top ? uint8_t(((pixel & mask) >> shiftOf(mask)) * 255 / top) : 0;
}

// A window gone before it is asked about is an X error, which Xlib's own
// handler answers by ending the program.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

Screenshot grabScreen(const std::string& displayName)
{
    Screenshot shot;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return shot;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image) {
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.rgb.resize(size_t(shot.width) * shot.height * 3);
        uint8_t* out = shot.rgb.data();
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                *out++ = channel(pixel, image->red_mask);
                *out++ = channel(pixel, image->green_mask);
                *out++ = channel(pixel, image->blue_mask);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}

WindowPlace placeOfWindow(const std::string& displayName, const std::string& window)
{
    WindowPlace place;
    // Text that is not a decimal number gives 0, which skips the queries below.
    const Window id = std::strtoul(window.c_str(), nullptr, 10);
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return place;
    // The handler is shared by the whole process, so the previous one is put back, but only after
    // XCloseDisplay, which can still deliver pending errors.
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    XWindowAttributes attributes{};
    Window child = 0;
    if (id != 0 && XGetWindowAttributes(display, id, &attributes) &&
        XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &place.x, &place.y,
                              &child)) {
        place.width = attributes.width;
        place.height = attributes.height;
    }
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return place;
}
