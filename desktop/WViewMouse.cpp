// SPDX-License-Identifier: GPL-3.0-or-later
// The weather view and the mouse: clicks, double-clicks and the press
// held for the context menu (its one-second timer), and the menu opened
// at a point of the view.
#include <memory>

#include "app/Message.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "interface/InterfaceDefs.h"
#include "interface/PopUpMenu.h"
#include "interface/Window.h"
#include "settings/WPrefs.h"
#include "support/WSem.h"

namespace
{

constexpr bigtime_t kHoldTime = 1000000;
// The size of the area around the press point in which releasing the
// button leaves the context menu open.
constexpr float kClickToOpenSize = 10;

} // namespace

void WView::MouseDown(BPoint)
{
    CloseContext();
    MakeFocus(true);
    int32 buttons = 0;
    int32 clicks = 0;
    int32 keys = 0;
    BPoint where;
    BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    if (current != nullptr) {
        current->FindInt32("buttons", &buttons);
        current->FindInt32("clicks", &clicks);
        current->FindPoint("where", &where);
    }
    // The press's own modifiers, when it carries them, are those the user
    // held at the moment of the click.
    if (current == nullptr || current->FindInt32("modifiers", &keys) != B_OK)
        keys = int32(modifiers());

    if (buttons == B_SECONDARY_MOUSE_BUTTON) {
        OpenContext(where);
    } else if (buttons == B_PRIMARY_MOUSE_BUTTON) {
        if ((uint32(keys) & B_CONTROL_KEY) != 0) {
            OpenContext(where);
        } else if (clicks > 1 && clickArmed) {
            OpenInfo();
            clickArmed = false;
        } else {
            clickArmed = true;
            SetContext(where);
        }
    } else {
        clickArmed = false;
    }
}

void WView::MouseMoved(BPoint point, uint32, const BMessage*)
{
    if (point != lastMousePoint)
        CloseContext();
    lastMousePoint = point;
    clickArmed = false;
}

void WView::MouseUp(BPoint)
{
    // A primary press whose hold timer still runs (not held for the menu,
    // not moved away) was a click: in the tray it opens the information
    // window, as a click on the item does where the panel draws it.
    bool click = contextRunner != nullptr;
    CloseContext();
    if (click && prefs != nullptr && !isReplicant) {
        bool inTray;
        {
            WSemHolder hold(prefs->sem);
            inTray = prefs->opInDeskbar;
        }
        if (inTray)
            OpenInfo();
    }
}

void WView::SetContext(BPoint where)
{
    contextRunner.reset();
    BMessage hold(kMsgContext);
    hold.AddPoint("where", where);
    contextRunner = std::make_unique<BMessageRunner>(BMessenger(this), &hold, kHoldTime, 1);
}

void WView::CloseContext()
{
    contextRunner.reset();
}

void WView::OpenContext(BPoint where)
{
    if (contextMenu == nullptr)
        return;
    _UpdatePlaceItems();
    BPoint screen = ConvertToScreen(where);
    BRect clickToOpen(screen.x, screen.y, screen.x + kClickToOpenSize, screen.y + kClickToOpenSize);
    contextMenu->Go(screen, true, true, clickToOpen, true);
}
