// SPDX-License-Identifier: GPL-3.0-or-later
// Input of a window: mouse messages to the view under the pointer (or the
// one holding the mouse), keys to shortcuts, navigation, the default
// button and the focus view, activation to every view.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "app/Application.h"
#include "app/Message.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace
{

// Only these bits take part in matching a shortcut. Other bits in the modifiers, such as lock
// keys, are masked off so that they cannot keep a shortcut from matching.
constexpr uint32 kShortcutModifiers =
    B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY | B_MENU_KEY;

} // namespace

// Takes "where" in window coordinates, goes through the screen to the view's own, and overwrites
// the message's field with the result. _HandleMouse may deliver one message to two views, so it
// passes on the point it read first and does not read the field again.
void BWindow::_DeliverMouse(BView* view, BMessage* message, BPoint where, uint32 transit)
{
    BPoint local = view->ConvertFromScreen(ConvertToScreen(where));
    message->ReplacePoint("where", local);
    switch (message->what) {
    case B_MOUSE_DOWN:
        view->MouseDown(local);
        break;
    case B_MOUSE_UP:
        view->MouseUp(local);
        break;
    case B_MOUSE_MOVED:
        view->MouseMoved(local, transit, nullptr);
        break;
    default:
        // The qualified call skips BWindow's own override and takes the looper's plain path to the
        // view. Wheel messages arrive here.
        BLooper::DispatchMessage(message, view);
        break;
    }
}

void BWindow::_HandleMouse(BMessage* message)
{
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK)
        return;
    int32 buttons = 0;
    message->FindInt32("buttons", &buttons);
    BView* under = fTopView->_ViewAt(where);

    switch (message->what) {
    case B_MOUSE_DOWN:
        // A second button pressed during a drag goes to the view that got the first press,
        // wherever the pointer is.
        if (fMouseView == nullptr)
            fMouseView = under;
        if (fMouseView != nullptr)
            _DeliverMouse(fMouseView, message, where, 0);
        break;
    case B_MOUSE_UP: {
        BView* target = fMouseView != nullptr ? fMouseView : under;
        // The hold lasts until no button is down. It is cleared before delivery, so MouseUp
        // already runs without it.
        if (buttons == 0) {
            fMouseView = nullptr;
            if (target != nullptr)
                target->fMouseEventMask = 0;
        }
        if (target != nullptr)
            _DeliverMouse(target, message, where, 0);
        break;
    }
    case B_MOUSE_MOVED: {
        if (fMouseView != nullptr) {
            BPoint local = fMouseView->ConvertFromScreen(ConvertToScreen(where));
            BRect bounds = fMouseView->Bounds();
            // Each unit reaches half a unit around its coordinate: with bounds from 0 to 99, 99.4
            // is inside and 99.5 is outside.
            bool inside = local.x >= bounds.left - 0.5f && local.x < bounds.right + 0.5f &&
                          local.y >= bounds.top - 0.5f && local.y < bounds.bottom + 0.5f;
            _DeliverMouse(fMouseView, message, where, inside ? B_INSIDE_VIEW : B_OUTSIDE_VIEW);
            break;
        }
        int32 transit = B_INSIDE_VIEW;
        message->FindInt32("be:transit", &transit);
        // The pointer has left the window, so no view is under it and the last one gets
        // B_EXITED_VIEW below.
        if (transit == B_EXITED_VIEW || transit == B_OUTSIDE_VIEW)
            under = nullptr;
        if (under != fLastMouseView) {
            BView* old = fLastMouseView;
            fLastMouseView = under;
            if (old != nullptr)
                _DeliverMouse(old, message, where, B_EXITED_VIEW);
            // The old view's hook ran just before and may have changed fLastMouseView; the new
            // view is entered only if it is still the current one.
            if (under != nullptr && fLastMouseView == under)
                _DeliverMouse(under, message, where, B_ENTERED_VIEW);
        } else if (under != nullptr) {
            _DeliverMouse(under, message, where, B_INSIDE_VIEW);
        }
        break;
    }
    case B_MOUSE_WHEEL_CHANGED:
        if (under != nullptr)
            _DeliverMouse(under, message, where, 0);
        break;
    default:
        break;
    }
}

// Returns true when the key is used up. Added shortcuts come before the built-in ones, so one for
// Command-Q replaces quitting. Modifiers must match exactly: Command-Shift-Q does not quit.
bool BWindow::_HandleShortcut(uint32 rawChar, uint32 modifiers)
{
    // Shift may deliver 'S', which becomes 's' to match the stored key. Characters from 0x80 up
    // stay as they are, since tolower takes only byte values.
    uint32 key = rawChar < 0x80 ? uint32(tolower(int(rawChar))) : rawChar;
    uint32 held = modifiers & kShortcutModifiers;
    for (Shortcut& shortcut : fShortcuts) {
        if (shortcut.key != key || shortcut.modifiers != held)
            continue;
        // The time goes into a copy, so the stored message stays unchanged for the next use.
        BMessage copy(*shortcut.message);
        copy.AddInt64("when", system_time());
        BHandler* target = shortcut.target != nullptr ? shortcut.target : this;
        BMessenger(target).SendMessage(&copy);
        return true;
    }
    if (held == B_COMMAND_KEY && key == 'q') {
        if (be_app != nullptr)
            be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
    if (held == B_COMMAND_KEY && key == 'w' && !(fFlags & B_NOT_CLOSABLE)) {
        PostMessage(B_QUIT_REQUESTED);
        return true;
    }
    return false;
}

void BWindow::_HandleKey(BMessage* message)
{
    const char* bytes = "";
    message->FindString("bytes", &bytes);
    int32 length = int32(strlen(bytes));
    int32 rawChar = 0;
    int32 modifiers = 0;
    message->FindInt32("raw_char", &rawChar);
    message->FindInt32("modifiers", &modifiers);
    BView* target = fFocus != nullptr ? fFocus : fTopView;

    // Releases skip all the steps below, so a view can get KeyUp for a press that a shortcut or
    // Tab used up.
    if (message->what == B_KEY_UP) {
        target->KeyUp(bytes, length);
        return;
    }
    // A Command key that matches no shortcut carries on to the steps below.
    if ((modifiers & B_COMMAND_KEY) && _HandleShortcut(uint32(rawChar), uint32(modifiers)))
        return;
    uint8 first = uint8(bytes[0]);
    if (first == B_TAB && !(modifiers & (B_COMMAND_KEY | B_OPTION_KEY))) {
        _Navigate(!(modifiers & B_SHIFT_KEY));
        return;
    }
    if (first == B_ENTER && length == 1 && fDefaultButton != nullptr &&
        !fDefaultButton->IsHidden()) {
        fDefaultButton->KeyDown(bytes, length);
        return;
    }
    if (first == B_ESCAPE && length == 1 && (fFlags & B_CLOSE_ON_ESCAPE)) {
        PostMessage(B_QUIT_REQUESTED);
        return;
    }
    target->KeyDown(bytes, length);
}

void BWindow::_Navigate(bool forward)
{
    std::vector<BView*> navigable;
    for (BView* view : _Views()) {
        if ((view->Flags() & (B_NAVIGABLE | B_NAVIGABLE_JUMP)) && !view->IsHidden())
            navigable.push_back(view);
    }
    if (navigable.empty())
        return;
    auto at = std::find(navigable.begin(), navigable.end(), fFocus);
    size_t next;
    // A focus that is null or not navigable starts at one end. Otherwise the index wraps: of three
    // views, backward from 0 gives (0 + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned
    // value from going below zero.
    if (at == navigable.end())
        next = forward ? 0 : navigable.size() - 1;
    else if (forward)
        next = (size_t(at - navigable.begin()) + 1) % navigable.size();
    else
        next = (size_t(at - navigable.begin()) + navigable.size() - 1) % navigable.size();
    navigable[next]->MakeFocus(true);
}

void BWindow::_SetFocus(BView* view)
{
    BView* old = fFocus;
    // Set before the old view is told, so that view no longer finds itself as CurrentFocus() while
    // it reacts.
    fFocus = view;
    // The old focus view hears of it (it redraws without its focus mark).
    if (old != nullptr && old != view)
        old->MakeFocus(false);
    if (view != nullptr && view != old)
        BPrivate::accessible_notify(this, view, BPrivate::AccessibleChange::Focus);
}

void BWindow::_Activated(bool active)
{
    // A repeated state is dropped, so hooks run only on a real change.
    if (active == fActive)
        return;
    fActive = active;
    BPrivate::accessible_notify(this, nullptr,
                                active ? BPrivate::AccessibleChange::WindowActivated
                                       : BPrivate::AccessibleChange::WindowDeactivated);
    WindowActivated(active);
    for (BView* view : _Views()) {
        // The list is a snapshot and a hook may remove views, so each is checked for still being
        // in the window before it is called.
        if (_Owns(view))
            view->WindowActivated(active);
    }
}
