/*
 * Parses a decimal window id, opens a display connection of its own, sends that window one
 * ClientMessage and hangs up, without waiting to see whether the window closes.
 */
#include "support/WindowClose.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool askWindowToClose(const std::string& displayName, const std::string& window)
{
    // Text without leading digits parses to 0, which the check below refuses as no window.
    const Window id = std::strtoul(window.c_str(), nullptr, 10);
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display || id == 0) {
        if (display)
            XCloseDisplay(display);
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, id, False, NoEventMask, &event);
    // Closing the connection sends what is still buffered.
    XCloseDisplay(display);
    return sent != 0;
}
