// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WWindow.h"

#include "app/Application.h"
#include "app/Message.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "interface/InterfaceDefs.h"
#include "interface/Screen.h"
#include "settings/WPrefs.h"
#include "settings/WindowFrame.h"

namespace
{

// The condition picture, 48 x 48 pixels, is the least the window shows.
constexpr float kMinWidth = 47;
constexpr float kMinHeight = 47;

BRect window_frame(WPrefs* prefs)
{
    return usable_frame(prefs, &WPrefs::opWinRect, kDefaultWinRect, BScreen().Frame(), kMinWidth,
                        kMinHeight);
}

} // namespace

WWindow::WWindow(WPrefs* prefs_)
    : BWindow(window_frame(prefs_), "Nimbolo", B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_RESIZABLE,
              B_CURRENT_WORKSPACE)
    , prefs(prefs_)
{
    view = new WView(Bounds(), prefs);
    AddChild(view);
    // The keyboard reaches the view from the start (its context menu keys).
    view->MakeFocus(true);
    for (const WShortcut& shortcut : kViewShortcuts)
        AddShortcut(uint32(shortcut.key), B_COMMAND_KEY, new BMessage(shortcut.what), view);
}

WWindow::~WWindow() = default;

void WWindow::FrameMoved(BPoint newPosition)
{
    BWindow::FrameMoved(newPosition);
    if (view->Prefs() == nullptr)
        return;
    {
        WSemHolder hold(prefs->sem);
        prefs->opWinRect = Frame();
    }
    view->SaveSoon();
}

bool WWindow::QuitRequested()
{
    if (!view->QuitRequested())
        return false;
    // After a switch to the tray the view has already released its
    // preferences (and written the frame).
    if (view->Prefs() != nullptr) {
        WSemHolder hold(prefs->sem);
        prefs->opWinRect = Frame();
    }
    if (be_app != nullptr)
        be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}
