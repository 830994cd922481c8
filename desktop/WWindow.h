// SPDX-License-Identifier: GPL-3.0-or-later
// The applet's own window: the weather view over the whole content area,
// the Command (Alt) shortcuts of the view's menu items (kViewShortcuts),
// and the close that stores the window's frame and ends the program.
//
// Ownership: the window owns the view (a child); the view owns the
// preferences record, which the window only borrows.
//
// Threads: the window's own thread runs the view.
#pragma once

#include "interface/Window.h"

class WPrefs;
class WView;

class WWindow : public BWindow
{
public:
    // Opens at opWinRect; takes ownership of `prefs` through the view.
    explicit WWindow(WPrefs* prefs);
    ~WWindow() override;

    // Asks the view (which may ask whether to save the preferences), stores
    // the frame in opWinRect while the view still holds its preferences,
    // and asks the application to quit.
    bool QuitRequested() override;
    // A move by the user (or the window manager) is stored and written to
    // the settings file within a second.
    void FrameMoved(BPoint newPosition) override;

    WPrefs* prefs; // borrowed: the view owns it
    WView* view;   // a child of the window
};
