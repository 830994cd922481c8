// SPDX-License-Identifier: GPL-3.0-or-later
// A private X server for a test, with no display server on it yet and a
// connection of the test's own, and what such tests ask of X about the
// windows shown there.
#pragma once

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include "interface/tests/XvfbSupport.h"
#include "server/DisplayServer.h"

namespace test
{

// Starts Xvfb with `geometry` and points $DISPLAY at it; `*x` is the test's
// connection. A failure fails the test (call it through ASSERT_NO_FATAL_FAILURE).
inline void start_private_x(const char* geometry, std::unique_ptr<Xvfb>* xvfb, Display** x)
{
    *xvfb = std::make_unique<Xvfb>(geometry);
    ASSERT_TRUE((*xvfb)->ok()) << (*xvfb)->failure();
    ASSERT_TRUE(program_exists("xdotool")) << "xdotool is not installed (tools/install-deps)";
    display::DisplayServer::Shutdown();
    setenv("DISPLAY", (*xvfb)->display().c_str(), 1);
    *x = XOpenDisplay((*xvfb)->display().c_str());
    ASSERT_NE(*x, nullptr);
}

// The window's place on the screen and its size, as X has them.
inline display::IntRect x_window_geometry(Display* x, Window w)
{
    Window root, child;
    int left, top;
    unsigned width, height, border, depth;
    XGetGeometry(x, w, &root, &left, &top, &width, &height, &border, &depth);
    XTranslateCoordinates(x, w, root, 0, 0, &left, &top, &child);
    return display::IntRect{left, top, left + int(width) - 1, top + int(height) - 1};
}

} // namespace test
