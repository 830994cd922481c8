// SPDX-License-Identifier: GPL-3.0-or-later
// Presses a window's close box as a window manager does: the
// WM_DELETE_WINDOW request of the WM_PROTOCOLS client message.
#pragma once

#include <X11/Xlib.h>

#include <cstring>

namespace test
{

inline void press_close_box(Display* display, Window window)
{
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace test
