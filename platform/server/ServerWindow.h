// SPDX-License-Identifier: GPL-3.0-or-later
// The display server's record of one window.
//
// The fields under "server lock" are read and written with the display
// server's lock held; the surface has its own lock, so that a window's
// thread can hand over pixels while the server thread works. Lock order:
// the server lock may be taken before a surface lock, never after.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "app/Messenger.h"
#include "server/Region.h"
#include "server/Scale.h"

namespace display
{

enum class Decoration { Titled, Bordered, Borderless };

struct WindowSpec {
    std::string title;
    Decoration decoration = Decoration::Titled;
    bool popup = false; // a menu: no decoration, above everything, takes the pointer
    bool modal = false;
    bool floating = false;
    bool resizable = true;
    bool zoomable = true;
    bool closable = true;
    bool minimizable = true;
    bool avoidFocus = false;
    // Part of the desktop (a replicant shelf): below the normal windows and
    // on no taskbar or pager.
    bool desktop = false;
    // Docks into the desktop's system tray; while no tray runs it shows as
    // a small frameless window, and docks when a tray appears.
    bool trayIcon = false;
    // A tooltip: no decoration, above everything, not managed by the
    // window manager, never focused.
    bool toolTip = false;
    int32 minWidth = 1;
    int32 minHeight = 1;
    int32 maxWidth = kMaxSurfaceEdge;
    int32 maxHeight = kMaxSurfaceEdge;
};

// A window's description with its size limits in pixels of `scale` (they are
// given in units).
WindowSpec spec_in_pixels(const WindowSpec& spec, const Scale& scale);

// What a backend keeps per window.
class BackendWindow
{
public:
    virtual ~BackendWindow() = default;
};

class ServerWindow
{
public:
    ServerWindow(int32 id, const Scale& scale, const WindowSpec& spec, IntRect frame,
                 const BMessenger& target)
        : id(id)
        , scale(scale)
        , spec(spec)
        , frame(frame)
        , target(target)
    {
    }

    const int32 id;
    // Units to pixels, for the window's life; its looper speaks units, the
    // backend pixels.
    const Scale scale;

    // Gives the surface the size of the frame, keeping what overlaps; the
    // rest shows the panel colour until the window draws it. Takes the
    // surface lock.
    void ResizeSurface(IntRect frame);

    // server lock
    WindowSpec spec;   // limits in pixels
    IntRect frame;     // content area, screen coordinates in pixels
    BMessenger target; // the window's looper
    bool visible = false;
    bool everShown = false;
    bool looping = false; // the window's thread runs: it answers sync messages
    bool active = false;
    uint64 zOrder = 0; // higher is in front
    std::unique_ptr<BackendWindow> backend;

    // surface lock: the last frame the window handed over, and the part of
    // it not yet shown.
    std::mutex surfaceLock;
    OwnedPixels surface;
    Region pendingDamage;
    bool presentQueued = false;

    std::atomic<uint64> presented{0}; // frames that reached the display
};

} // namespace display
