// SPDX-License-Identifier: GPL-3.0-or-later
// The interface between the display server and a display: X11 or memory.
//
// Every method runs on the display server's thread, which owns the backend
// for its whole life. The backend calls the sink, on that same thread, for
// each event it reads.
#pragma once

#include <memory>
#include <vector>

#include "server/InputEvent.h"
#include "server/Scale.h"
#include "server/ServerWindow.h"

namespace display
{

class EventSink
{
public:
    virtual ~EventSink() = default;
    virtual void HandleEvent(InputEvent& event) = 0;
    // The window's surface reached the display.
    virtual void FramePresented(ServerWindow* window) = 0;
    // The connection to the display is gone (the X server ended): nothing
    // reaches the screen any more.
    virtual void DisplayLost() {}
};

class Backend
{
public:
    virtual ~Backend() = default;

    // Connects to the display; events go to the sink from now on. B_OK or
    // an error (the server then fails to start).
    virtual status_t Open(EventSink* sink) = 0;
    virtual void Close() = 0;
    virtual IntRect ScreenFrame() = 0;
    // The part of the screen that windows may cover: without the panels
    // and docks the window manager keeps free. The screen where nothing
    // says so.
    virtual IntRect WorkArea() { return ScreenFrame(); }
    // The scale the display asks for (read once, when it is opened).
    virtual Scale DisplayScale() { return Scale(); }
    // Reads the display's events and hands them to the sink until one
    // arrives or `wakeFd` becomes readable; returns then. Never spins: with
    // nothing to do it sleeps in poll().
    virtual void WaitForEvents(int wakeFd, EventSink* sink) = 0;

    virtual void CreateWindow(ServerWindow* window) = 0;
    virtual void DestroyWindow(ServerWindow* window) = 0;
    virtual void ShowWindow(ServerWindow* window, bool show) = 0;
    virtual void ActivateWindow(ServerWindow* window) = 0;
    // Title, decoration and size limits changed.
    virtual void UpdateWindow(ServerWindow* window) = 0;
    virtual void MoveResizeWindow(ServerWindow* window) = 0;
    // Shows `damage` of the window's surface (read under its surface
    // lock), now or as soon as the display can take it; reports each frame
    // shown through FramePresented.
    virtual void Present(ServerWindow* window, const Region& damage) = 0;
    // Input from a test, as if from the display: the backend finds the
    // window at the point (when `window` is 0) and reports the event.
    // B_UNSUPPORTED where the display has input of its own.
    virtual status_t Inject(const InputEvent& event) = 0;
    // The colour of the system tray a tray icon window is docked in: B_OK;
    // B_NAME_NOT_FOUND while no tray runs; B_BUSY while it is not docked
    // yet; B_UNSUPPORTED where the display has no tray.
    virtual status_t TrayBackground(ServerWindow*, rgb_color*) { return B_UNSUPPORTED; }
    // The program's icon for its windows, those shown now and those to
    // come: for each size its width, its height and then its pixels, row by
    // row, as 0xAARRGGBB with straight alpha (the layout of _NET_WM_ICON).
    virtual void SetApplicationIcon(const std::vector<uint32>&) {}
};

std::unique_ptr<Backend> make_headless_backend();
std::unique_ptr<Backend> make_x11_backend();

} // namespace display
