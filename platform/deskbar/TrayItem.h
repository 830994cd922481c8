// SPDX-License-Identifier: GPL-3.0-or-later
// What a tray item offers to trays that draw their items themselves (the
// hosts of StatusNotifierItems: KDE Plasma, GNOME's AppIndicator
// extension, waybar ...) instead of showing the item's view.
//
// A view made by instantiate_deskbar_item that also derives from BTrayItem
// is published that way whenever such a tray is there; other views are
// shown by the XEmbed tray only. The item tells its window when what it
// shows changed by posting kMsgTrayItemChanged to it.
//
// Threads: every method is called on the thread of the view's window, with
// the window locked, like the view's own hooks.
#pragma once

#include <string>

#include "interface/Point.h"
#include "support/SupportDefs.h"

class BBitmap;
class BPopUpMenu;

// Posted by an item to its own window: its picture, tooltip or menu changed.
constexpr uint32 kMsgTrayItemChanged = four_cc("_TIC");

enum class TrayScrollAxis { Vertical, Horizontal };

class BTrayItem
{
public:
    virtual ~BTrayItem() = default;

    // A new B_RGBA32 bitmap of `size` x `size` pixels that the caller
    // deletes: the item's picture on a transparent background, legible on
    // light and dark panels alike. nullptr when there is none.
    virtual BBitmap* TrayPicture(int32 size) = 0;
    // The tooltip's title and its text (lines separated by '\n').
    virtual void GetTrayToolTip(std::string* title, std::string* text) = 0;
    // True while the item has something urgent to show, which trays mark
    // (a StatusNotifierItem's Status NeedsAttention).
    virtual bool TrayNeedsAttention() { return false; }
    // False while what the item shows is about to change again (new data
    // coming in stages): trays that are told of every change (the
    // StatusNotifierItem's hosts) then wait, and take the item as it is
    // once it has settled, so that they see one change, not each stage.
    virtual bool TrayIsSettled() { return true; }
    // The item's menu (borrowed), whose entries the tray shows and invokes;
    // nullptr for none.
    virtual BPopUpMenu* TrayMenu() = 0;
    // A primary click on the item, a middle click, and a request to pop the
    // item's own menu up; `where` is on the screen.
    virtual void TrayActivate(BPoint where) = 0;
    virtual void TraySecondaryActivate(BPoint where) = 0;
    virtual void TrayContextMenu(BPoint where) = 0;
    // The wheel over the item, in the tray's steps: positive away from the
    // user (up). Nothing by default.
    virtual void TrayScroll(int32 delta, TrayScrollAxis axis)
    {
        (void)delta;
        (void)axis;
    }
};
