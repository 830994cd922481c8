// SPDX-License-Identifier: GPL-3.0-or-later
// Input routing of the display server: which window an event goes to,
// multiple clicks, transits, and the messages the windows receive.
#include <cstdlib>
#include <cstring>

#include "app/Message.h"
#include "interface/InterfaceDefs.h"
#include "server/DisplayServer.h"

namespace display
{

namespace
{

// A point of the screen in the window's units: the unit that holds it.
BPoint window_point(const ServerWindow* window, int32 x, int32 y)
{
    // The window's corner is subtracted in pixels before scaling, so the result counts from that
    // corner. At 2x with the frame at 100, x = 105 is unit 2 and x = 99 is unit -1, not 0.
    const Scale& scale = window->scale;
    return BPoint(float(scale.UnitAt(x - window->frame.left)),
                  float(scale.UnitAt(y - window->frame.top)));
}

BPoint screen_point(const ServerWindow* window, int32 x, int32 y)
{
    return BPoint(float(window->scale.UnitAt(x)), float(window->scale.UnitAt(y)));
}

} // namespace

// Messages for no window, or for one whose target is not valid, are dropped silently, so handlers
// can post without checking.
void DisplayServer::_Post(ServerWindow* window, BMessage* message)
{
    if (window != nullptr && window->target.IsValid())
        window->target.SendMessage(message);
}

// Picks the visible popup with the highest zOrder, or nullptr when no menu is open; the mouse and
// key handlers use that to decide whether menus take the input.
ServerWindow* DisplayServer::_TopPopup()
{
    ServerWindow* top = nullptr;
    for (auto& [id, window] : fWindows) {
        if (window->visible && window->spec.popup &&
            (top == nullptr || window->zOrder > top->zOrder))
            top = window.get();
    }
    return top;
}

ServerWindow* DisplayServer::_MouseTarget(const InputEvent& event)
{
    // While a menu is open it gets the pointer: the menu under the pointer,
    // else the topmost one, which closes when clicked outside.
    if (ServerWindow* popup = _TopPopup()) {
        // Menus may overlap, so of those under the pointer the one with the highest zOrder wins.
        ServerWindow* best = nullptr;
        for (auto& [id, window] : fWindows) {
            if (window->visible && window->spec.popup && window->frame.Contains(event.x, event.y) &&
                (best == nullptr || window->zOrder > best->zOrder))
                best = window.get();
        }
        return best != nullptr ? best : popup;
    }
    // Held buttons keep the pointer in the window where they went down.
    if (fCaptureWindow != 0) {
        auto found = fWindows.find(fCaptureWindow);
        if (found != fWindows.end())
            return found->second.get();
        // The capturing window no longer exists; clearing the id lets this event and later ones go
        // to the window they name.
        fCaptureWindow = 0;
    }
    auto found = fWindows.find(event.window);
    return found != fWindows.end() ? found->second.get() : nullptr;
}

void DisplayServer::HandleEvent(InputEvent& event)
{
    // Held for the whole dispatch, so the handlers below use the window map and the focus, capture
    // and click state without locking themselves. The mutex is recursive, so the same thread may
    // enter again.
    std::lock_guard<std::recursive_mutex> lock(fLock);
    NoteActivity();
    // The messages copy `when`, so a missing time is filled in before any handler runs.
    if (event.when == 0)
        event.when = system_time();
    // Runs before the dispatch, so a window hears of changed modifiers ahead of the key or click
    // that came with them.
    _NoteModifiers(event);
    switch (event.type) {
    case InputType::MouseDown:
    case InputType::MouseUp:
    case InputType::MouseMoved:
    case InputType::MouseWheel:
    case InputType::PointerLeft:
        _HandleMouse(event);
        break;
    case InputType::KeyDown:
    case InputType::KeyUp:
        _HandleKey(event);
        break;
    // _NoteModifiers has already done the work for this type.
    case InputType::ModifiersChanged:
        break;
    case InputType::CloseRequested:
        _HandleClose(event);
        break;
    case InputType::Activated:
        _HandleActivated(event);
        break;
    case InputType::FrameChanged:
        _HandleFrame(event);
        break;
    case InputType::ColorDropped:
        _HandleColorDrop(event);
        break;
    case InputType::TrayChanged:
        _HandleTrayChanged(event);
        break;
    }
}

ServerWindow* DisplayServer::_WindowOf(const InputEvent& event)
{
    auto found = fWindows.find(event.window);
    return found != fWindows.end() ? found->second.get() : nullptr;
}

void DisplayServer::_NoteModifiers(const InputEvent& event)
{
    // Only input carries the modifiers that are down.
    bool input = event.type != InputType::FrameChanged && event.type != InputType::Activated &&
                 event.type != InputType::CloseRequested && event.type != InputType::ColorDropped &&
                 event.type != InputType::TrayChanged;
    if (!input)
        return;
    // The new state is stored even when no window has the focus; only the message depends on that.
    // Comparing with the previous value avoids reporting unchanged modifiers.
    uint32 old = fModifiers.exchange(event.modifiers);
    if (old == event.modifiers)
        return;
    auto focus = fWindows.find(fFocusWindow);
    if (focus == fWindows.end())
        return;
    BMessage changed(B_MODIFIERS_CHANGED);
    changed.AddInt64("when", event.when);
    changed.AddInt32("modifiers", int32(event.modifiers));
    changed.AddInt32("be:old_modifiers", int32(old));
    _Post(focus->second.get(), &changed);
}

void DisplayServer::_HandleClose(const InputEvent& event)
{
    if (ServerWindow* window = _WindowOf(event)) {
        BMessage quit(B_QUIT_REQUESTED);
        _Post(window, &quit);
    }
}

void DisplayServer::_HandleActivated(const InputEvent& event)
{
    ServerWindow* window = _WindowOf(event);
    if (window == nullptr)
        return;
    if (event.active) {
        // The window losing the focus is told first, so two windows are not both marked active
        // when its own deactivation event arrives late or not at all. That later event finds
        // `active` already false and posts nothing.
        if (fFocusWindow != 0 && fFocusWindow != window->id) {
            auto old = fWindows.find(fFocusWindow);
            if (old != fWindows.end() && old->second->active) {
                old->second->active = false;
                BMessage off(B_WINDOW_ACTIVATED);
                off.AddInt64("when", event.when);
                off.AddBool("active", false);
                _Post(old->second.get(), &off);
            }
        }
        fFocusWindow = window->id;
        _Raise(window);
    } else if (fFocusWindow == window->id) {
        // Only the current focus holder clears the focus. If another window was activated
        // meanwhile, a late deactivation must not take the focus from it.
        fFocusWindow = 0;
    }
    // Repeated events with the same state post no second message.
    if (window->active != event.active) {
        window->active = event.active;
        BMessage activated(B_WINDOW_ACTIVATED);
        activated.AddInt64("when", event.when);
        activated.AddBool("active", event.active);
        _Post(window, &activated);
    }
}

void DisplayServer::_HandleColorDrop(const InputEvent& event)
{
    // The window gives it to the view under the drop point.
    ServerWindow* window = _WindowOf(event);
    if (window == nullptr)
        return;
    BMessage paste(B_PASTE_COLOR);
    paste.AddData("RGBColor", B_RGB_COLOR_TYPE, &event.color, sizeof(event.color));
    // Adds the drop point in the window's own units, as the receiver works in units and not in
    // screen pixels.
    paste.AddPoint(kDropPointField, window_point(window, event.x, event.y));
    _Post(window, &paste);
}

void DisplayServer::_HandleTrayChanged(const InputEvent& event)
{
    if (ServerWindow* window = _WindowOf(event)) {
        BMessage changed(kMsgTrayChanged);
        _Post(window, &changed);
    }
}

// Adds the fields common to the mouse messages. "where" counts from the window's corner and
// "screen_where" from the screen's origin, both in units: at 2x with the frame at 100, x = 105
// gives 2 and 52.
void DisplayServer::_FillMouseMessage(BMessage* message, const InputEvent& event,
                                      const ServerWindow* window)
{
    message->AddInt64("when", event.when);
    message->AddPoint("where", window_point(window, event.x, event.y));
    message->AddPoint("screen_where", screen_point(window, event.x, event.y));
    message->AddInt32("buttons", int32(event.buttons));
    message->AddInt32("modifiers", int32(event.modifiers));
}

void DisplayServer::_HandleMouse(InputEvent& event)
{
    // Stored before routing, so the pointer state is current even when no window takes the event.
    // Relaxed order makes each value atomic but does not tie the three together.
    fPointerX.store(event.x, std::memory_order_relaxed);
    fPointerY.store(event.y, std::memory_order_relaxed);
    fButtons.store(event.buttons, std::memory_order_relaxed);

    // Handled before a target is looked up, because the exit belongs to the window last entered,
    // not to the one under the event.
    if (event.type == InputType::PointerLeft) {
        _PointerLeft(event);
        return;
    }
    ServerWindow* target = _MouseTarget(event);
    if (target == nullptr)
        return;
    switch (event.type) {
    case InputType::MouseDown:
        _MouseDown(event, target);
        break;
    case InputType::MouseUp:
        _MouseUp(event, target);
        break;
    case InputType::MouseMoved:
        _MouseMoved(event, target);
        break;
    case InputType::MouseWheel:
        _MouseWheel(event, target);
        break;
    default:
        break;
    }
}

void DisplayServer::_PointerLeft(const InputEvent& event)
{
    // During a drag or with a menu open, events still go to that window after the pointer leaves,
    // so no exit is reported and fPointerWindow is kept.
    if (fCaptureWindow != 0 || _TopPopup() != nullptr)
        return;
    auto old = fWindows.find(fPointerWindow);
    if (old != fWindows.end()) {
        BMessage exited(B_MOUSE_MOVED);
        _FillMouseMessage(&exited, event, old->second.get());
        exited.AddInt32("be:transit", int32(B_EXITED_VIEW));
        _Post(old->second.get(), &exited);
    }
    fPointerWindow = 0;
}

void DisplayServer::_MouseDown(const InputEvent& event, ServerWindow* target)
{
    // The first button pressed decides the capture, and further buttons do not move it. Popups
    // take none, since _MouseTarget already sends them the pointer while they are open.
    if (fCaptureWindow == 0 && !target->spec.popup)
        fCaptureWindow = target->id;
    bool near = std::abs(event.x - fLastClickX) <= kDoubleClickDistance &&
                std::abs(event.y - fLastClickY) <= kDoubleClickDistance;
    // A click continues the series only in the same window, with the same button, close to the
    // previous click and soon after it. A third quick click reports 3; any mismatch starts again
    // at 1.
    if (target->id == fLastClickWindow && event.button == fLastClickButton && near &&
        event.clock - fLastClickClock <= kDoubleClickInterval)
        fClicks++;
    else
        fClicks = 1;
    // Updated after the comparison and on every press, so distance and time are measured from the
    // previous click, not from the first of the series.
    fLastClickWindow = target->id;
    fLastClickButton = event.button;
    fLastClickClock = event.clock;
    fLastClickX = event.x;
    fLastClickY = event.y;
    BMessage down(B_MOUSE_DOWN);
    _FillMouseMessage(&down, event, target);
    down.AddInt32("clicks", fClicks);
    _Post(target, &down);
}

void DisplayServer::_MouseUp(const InputEvent& event, ServerWindow* target)
{
    // The capture ends when the last button is up. The target was chosen before this, so the
    // window where the button went down still gets the release.
    if (event.buttons == 0)
        fCaptureWindow = 0;
    BMessage up(B_MOUSE_UP);
    _FillMouseMessage(&up, event, target);
    _Post(target, &up);
}

void DisplayServer::_MouseMoved(const InputEvent& event, ServerWindow* target)
{
    uint32 transit = B_INSIDE_VIEW;
    // Crossing into another window posts an exit to the old one, if it still exists, before the
    // entry to the new one.
    if (target->id != fPointerWindow) {
        auto old = fWindows.find(fPointerWindow);
        if (old != fWindows.end()) {
            BMessage exited(B_MOUSE_MOVED);
            _FillMouseMessage(&exited, event, target);
            // The message was filled for the new target, so "where" has to be recomputed against
            // the old window's corner.
            exited.ReplacePoint("where", window_point(old->second.get(), event.x, event.y));
            exited.AddInt32("be:transit", int32(B_EXITED_VIEW));
            _Post(old->second.get(), &exited);
        }
        transit = B_ENTERED_VIEW;
        fPointerWindow = target->id;
    } else if (!target->frame.Contains(event.x, event.y)) {
        // Reached when the pointer is still assigned to this window but lies beyond its frame, as
        // in a drag with a button held or with a menu open.
        transit = B_OUTSIDE_VIEW;
    }
    BMessage moved(B_MOUSE_MOVED);
    _FillMouseMessage(&moved, event, target);
    moved.AddInt32("be:transit", int32(transit));
    _Post(target, &moved);
}

void DisplayServer::_MouseWheel(const InputEvent& event, ServerWindow* target)
{
    BMessage wheel(B_MOUSE_WHEEL_CHANGED);
    _FillMouseMessage(&wheel, event, target);
    wheel.AddFloat("be:wheel_delta_x", event.wheelX);
    wheel.AddFloat("be:wheel_delta_y", event.wheelY);
    _Post(target, &wheel);
}

void DisplayServer::_HandleKey(InputEvent& event)
{
    // An open menu takes the keys ahead of the window named by the event or holding the focus.
    ServerWindow* target = _TopPopup();
    if (target == nullptr) {
        // An event that names no window goes to the focus window; with neither, the key is
        // dropped.
        auto found = fWindows.find(event.window != 0 ? event.window : fFocusWindow);
        if (found == fWindows.end())
            return;
        target = found->second.get();
    }
    bool down = event.type == InputType::KeyDown;
    // A key that produces no bytes is sent as an unmapped key, without the character fields.
    bool mapped = event.byteCount > 0;
    BMessage key(mapped ? (down ? B_KEY_DOWN : B_KEY_UP)
                        : (down ? B_UNMAPPED_KEY_DOWN : B_UNMAPPED_KEY_UP));
    key.AddInt64("when", event.when);
    key.AddInt32("key", event.key);
    key.AddInt32("modifiers", int32(event.modifiers));
    if (mapped) {
        // Capped one below the array size, so the terminating NUL fits.
        int32 count = std::min<int32>(event.byteCount, int32(sizeof(event.bytes)) - 1);
        char bytes[sizeof(event.bytes)];
        memcpy(bytes, event.bytes, size_t(count));
        bytes[count] = '\0';
        key.AddInt32("raw_char", int32(event.rawChar));
        key.AddString("bytes", bytes);
        // The bytes are also added one by one under the same name, so a character of two bytes
        // gives two "byte" entries.
        for (int32 i = 0; i < count; i++)
            key.AddInt8("byte", int8(bytes[i]));
    }
    _Post(target, &key);
}

void DisplayServer::_HandleFrame(InputEvent& event)
{
    auto found = fWindows.find(event.window);
    if (found == fWindows.end())
        return;
    ServerWindow* window = found->second.get();
    IntRect old = window->frame;
    IntRect frame = event.frame;
    // An empty or unchanged frame is ignored, so repeated reports cause no messages and no surface
    // change.
    if (!frame.IsValid() || frame == old)
        return;
    window->frame = frame;
    // The window's looper hears of it in units: a change that stays
    // within the same units still tells the same frame.
    IntRect units = window->scale.FrameToUnits(frame);
    // Compared in pixels: at 2x, moving from 100 to 101 posts a message although both lie in unit
    // 50.
    if (frame.left != old.left || frame.top != old.top) {
        BMessage moved(B_WINDOW_MOVED);
        moved.AddInt64("when", event.when);
        moved.AddPoint("where", BPoint(float(units.left), float(units.top)));
        _Post(window, &moved);
    }
    if (frame.Width() != old.Width() || frame.Height() != old.Height()) {
        // The surface takes the new size before the message is posted, so the window does not hear
        // of a size its surface lacks.
        window->ResizeSurface(frame);
        BMessage resized(B_WINDOW_RESIZED);
        resized.AddInt64("when", event.when);
        // Sizes are sent as the distance between the first and last unit: at 2x, a frame 200
        // pixels wide is 100 units and is reported as 99.
        resized.AddFloat("width", float(units.Width() - 1));
        resized.AddFloat("height", float(units.Height() - 1));
        _Post(window, &resized);
    }
}

} // namespace display
