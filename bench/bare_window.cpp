// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of bench_applet_figures: the least a program can do to put
// a window on an X display. It opens the display, maps a window of the
// applet's size with the applet's title, and at its first Expose fills it
// with the panel colour that the bench looks for at the applet's corner;
// then it waits for events until it is killed.
#include <X11/Xlib.h>

#include <cstdio>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        (void)fprintf(stderr, "bench_bare_window: no X display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    // A black background: the panel colour shows only once drawn.
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 101, 81, 0,
                                        BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window, "Bare Xlib window");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 0xd8d8d8); // 216, 216, 216 on a TrueColor screen
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            XFillRectangle(display, window, gc, 0, 0, 101, 81);
            XSync(display, False);
        }
    }
}
