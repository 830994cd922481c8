// SPDX-License-Identifier: GPL-3.0-or-later
// Events of the X11 backend: input, exposure, focus, the close box and
// frame changes, turned into InputEvents.
#include "server/X11Backend.h"

#include <X11/keysym.h>

#include "interface/InterfaceDefs.h"
#include "kernel/OS.h"
#include "server/Utf8.h"

namespace display
{

namespace
{

// One row of the key table: an X key symbol and the character code that stands for it. Several
// symbols may share a code, but a symbol should have one row, since the search stops at the first
// match.
struct SpecialKey {
    KeySym sym;
    uint8 code;
};

// The keypad rows hold the symbols X gives for those keys without Num Lock. With Num Lock the same
// keys arrive as XK_KP_0 to XK_KP_9, which code_point_of() turns into digits. Symbols missing here
// fall through to the numeric ranges there.
constexpr SpecialKey kSpecialKeys[] = {
    {XK_Return, B_ENTER},
    {XK_KP_Enter, B_ENTER},
    {XK_BackSpace, B_BACKSPACE},
    {XK_Tab, B_TAB},
    {XK_ISO_Left_Tab, B_TAB},
    {XK_Escape, B_ESCAPE},
    {XK_Left, B_LEFT_ARROW},
    {XK_KP_Left, B_LEFT_ARROW},
    {XK_Right, B_RIGHT_ARROW},
    {XK_KP_Right, B_RIGHT_ARROW},
    {XK_Up, B_UP_ARROW},
    {XK_KP_Up, B_UP_ARROW},
    {XK_Down, B_DOWN_ARROW},
    {XK_KP_Down, B_DOWN_ARROW},
    {XK_Home, B_HOME},
    {XK_KP_Home, B_HOME},
    {XK_End, B_END},
    {XK_KP_End, B_END},
    {XK_Prior, B_PAGE_UP},
    {XK_KP_Prior, B_PAGE_UP},
    {XK_Next, B_PAGE_DOWN},
    {XK_KP_Next, B_PAGE_DOWN},
    {XK_Insert, B_INSERT},
    {XK_KP_Insert, B_INSERT},
    {XK_Delete, B_DELETE},
    {XK_KP_Delete, B_DELETE},
};

// The character a key symbol stands for, 0 for none.
uint32 code_point_of(KeySym sym)
{
    for (const SpecialKey& key : kSpecialKeys) {
        if (key.sym == sym)
            return key.code;
    }
    // 0x7f to 0x9f is left out because those are control codes, not characters. XK_eacute, 0xe9,
    // passes through as U+00E9.
    if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
        return uint32(sym); // Latin-1 symbols are their code points
    // X writes other Unicode characters as 0x01000000 plus the code point: 0x010020ac is the euro
    // sign, and masking off the top byte leaves 0x20ac.
    if ((sym & 0xff000000) == 0x01000000)
        return uint32(sym & 0x00ffffff);
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return uint32('0' + (sym - XK_KP_0));
    // Shift, the function keys and an unset symbol end here. The caller takes 0 as "no text" and
    // leaves the event's bytes alone.
    return 0;
}

// Ties a modifier's key symbol to three masks: the modifier as such, the bit for its own side of
// the keyboard, and both side bits together.
struct ModifierKey {
    KeySym sym;
    uint32 general;
    uint32 side;
    // Tested when a key is released, to see whether the key on the other side still holds the
    // modifier down.
    uint32 bothSides;
};

constexpr uint32 kShiftSides = B_LEFT_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
constexpr uint32 kControlSides = B_LEFT_CONTROL_KEY | B_RIGHT_CONTROL_KEY;
constexpr uint32 kCommandSides = B_LEFT_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
constexpr uint32 kOptionSides = B_LEFT_OPTION_KEY | B_RIGHT_OPTION_KEY;

// Alt is Command, Super is Option.
constexpr ModifierKey kModifierKeys[] = {
    {XK_Shift_L, B_SHIFT_KEY, B_LEFT_SHIFT_KEY, kShiftSides},
    {XK_Shift_R, B_SHIFT_KEY, B_RIGHT_SHIFT_KEY, kShiftSides},
    {XK_Control_L, B_CONTROL_KEY, B_LEFT_CONTROL_KEY, kControlSides},
    {XK_Control_R, B_CONTROL_KEY, B_RIGHT_CONTROL_KEY, kControlSides},
    {XK_Alt_L, B_COMMAND_KEY, B_LEFT_COMMAND_KEY, kCommandSides},
    {XK_Meta_L, B_COMMAND_KEY, B_LEFT_COMMAND_KEY, kCommandSides},
    {XK_Alt_R, B_COMMAND_KEY, B_RIGHT_COMMAND_KEY, kCommandSides},
    {XK_Meta_R, B_COMMAND_KEY, B_RIGHT_COMMAND_KEY, kCommandSides},
    {XK_Super_L, B_OPTION_KEY, B_LEFT_OPTION_KEY, kOptionSides},
    {XK_Super_R, B_OPTION_KEY, B_RIGHT_OPTION_KEY, kOptionSides},
};

// X numbers the buttons left, middle, right, so 2 is the tertiary button and 3 the secondary one.
// Any other number gives 0, on which _HandleButton() drops the event.
uint32 button_of(unsigned int x)
{
    switch (x) {
    case Button1:
        return B_PRIMARY_MOUSE_BUTTON;
    case Button2:
        return B_TERTIARY_MOUSE_BUTTON;
    case Button3:
        return B_SECONDARY_MOUSE_BUTTON;
    default:
        return 0;
    }
}

// Converts the button bits of an X state mask. X records the state just before the event, so for a
// press or release the caller has to add or remove the button concerned.
uint32 buttons_of(unsigned int state)
{
    uint32 buttons = 0;
    if (state & Button1Mask)
        buttons |= B_PRIMARY_MOUSE_BUTTON;
    if (state & Button2Mask)
        buttons |= B_TERTIARY_MOUSE_BUTTON;
    if (state & Button3Mask)
        buttons |= B_SECONDARY_MOUSE_BUTTON;
    return buttons;
}

} // namespace

// Builds the modifier mask from two sources: the X state tells which modifiers are on but not on
// which side, and fSideModifiers remembers the sides from earlier key events.
uint32 X11Backend::_Modifiers(unsigned int state)
{
    uint32 m = 0;
    if (state & ShiftMask)
        m |= B_SHIFT_KEY;
    if (state & ControlMask)
        m |= B_CONTROL_KEY;
    // X gives Mod1 to Mod5 no fixed meaning. This follows the usual layout: Mod1 is Alt, Mod4 is
    // Super and, below, Mod2 is Num Lock.
    if (state & Mod1Mask)
        m |= B_COMMAND_KEY;
    if (state & Mod4Mask)
        m |= B_OPTION_KEY;
    if (state & LockMask)
        m |= B_CAPS_LOCK;
    if (state & Mod2Mask)
        m |= B_NUM_LOCK;
    // The sides come from the key events; keep those whose key is held.
    uint32 sides = 0;
    // A remembered side counts only while its general bit is on. If the release of the left Shift
    // went to another program, its bit is still in fSideModifiers, but without ShiftMask in the
    // state it is not reported.
    for (const ModifierKey& key : kModifierKeys) {
        if (m & key.general)
            sides |= fSideModifiers & key.side;
    }
    return m | sides;
}

// Sets or clears the side bit of a modifier key; other symbols change nothing. Call it for presses
// and releases alike, because _Modifiers() and the release check in _HandleKey() both read the
// result.
void X11Backend::_TrackModifierKey(KeySym sym, bool down)
{
    for (const ModifierKey& key : kModifierKeys) {
        if (key.sym != sym)
            continue;
        if (down)
            fSideModifiers |= key.side;
        else
            fSideModifiers &= ~key.side;
    }
}

// Sends one KeyDown or KeyUp with three views of the key: event.key for the physical or named key,
// rawChar for the character without modifiers, and the UTF-8 bytes for the character with them.
void X11Backend::_HandleKey(XKeyEvent& x, bool down)
{
    ServerWindow* window = _WindowFor(x.window);
    char text[16];
    KeySym sym = 0;
    // The symbol found here already takes Shift and the locks into account. The text serves just
    // for the control characters below; sym stays 0 if the key has no symbol.
    int length = XLookupString(&x, text, sizeof(text) - 1, &sym, nullptr);
    // Has to come before the modifiers are worked out: the release check below expects this key's
    // own side bit to be gone already.
    _TrackModifierKey(sym, down);

    InputEvent event = _NewEvent(down ? InputType::KeyDown : InputType::KeyUp, window);
    // X counts milliseconds and bigtime_t microseconds. This is the X server's clock, which need
    // not agree with the system_time() in event.when.
    event.clock = bigtime_t(x.time) * 1000;
    event.key = int32(x.keycode);
    // The state is from before the event: a modifier key changes it now.
    event.modifiers = _Modifiers(x.state);
    for (const ModifierKey& key : kModifierKeys) {
        if (key.sym != sym)
            continue;
        if (down) {
            event.modifiers |= key.general | key.side;
        } else {
            event.modifiers &= ~key.side;
            // With both Shift keys held, releasing the left one leaves B_RIGHT_SHIFT_KEY in
            // fSideModifiers, so B_SHIFT_KEY stays. Releasing the right one then finds no side
            // left and drops it.
            if ((fSideModifiers & key.bothSides) == 0)
                event.modifiers &= ~key.general;
        }
    }

    uint32 code = 0;
    // Function keys share the one code B_FUNCTION_KEY, so event.key is overwritten with a key
    // number that tells them apart: XK_F3 gives B_F1_KEY + 2.
    if (sym >= XK_F1 && sym <= XK_F12) {
        code = B_FUNCTION_KEY;
        event.key = B_F1_KEY + int32(sym - XK_F1);
    } else if (sym == XK_Menu) {
        code = B_FUNCTION_KEY;
        event.key = B_CONTEXT_MENU_KEY;
    } else {
        code = code_point_of(sym);
        // With Control a letter gives its control character.
        if ((x.state & ControlMask) && length == 1 && uchar(text[0]) < 0x20)
            code = uchar(text[0]);
    }
    // Index 0 is the symbol without Shift. Shift+A therefore has 'A' in its bytes and 'a' in
    // rawChar. Where the plain symbol has no character, as for F1, rawChar takes the code found
    // above.
    KeySym plain = XLookupKeysym(&x, 0);
    event.rawChar = code_point_of(plain);
    if (event.rawChar == 0)
        event.rawChar = code;
    if (code != 0)
        event.byteCount = encode_utf8(code, event.bytes);
    fSink->HandleEvent(event);
}

// Sends a button event, or a wheel step, with the pointer in root coordinates. A window that is
// not ours is passed on as id 0.
void X11Backend::_HandleButton(XButtonEvent& x, bool down)
{
    ServerWindow* window = _WindowFor(x.window);
    InputEvent event;
    event.window = window != nullptr ? window->id : 0;
    event.when = system_time();
    event.clock = bigtime_t(x.time) * 1000;
    event.x = x.x_root;
    event.y = x.y_root;
    event.modifiers = _Modifiers(x.state);
    // X reports the wheel as buttons 4 to 7: up, down, left, right. A step comes as a press and a
    // release, so the release is dropped to keep it from counting twice. Button 4 gives wheelY -1,
    // button 7 wheelX 1.
    if (x.button >= 4 && x.button <= 7) {
        if (!down)
            return;
        event.type = InputType::MouseWheel;
        event.wheelY = x.button == 4 ? -1 : x.button == 5 ? 1 : 0;
        event.wheelX = x.button == 6 ? -1 : x.button == 7 ? 1 : 0;
        event.buttons = buttons_of(x.state);
        fSink->HandleEvent(event);
        return;
    }
    event.button = button_of(x.button);
    if (event.button == 0)
        return;
    event.type = down ? InputType::MouseDown : InputType::MouseUp;
    // The state holds the buttons from before this event.
    event.buttons =
        down ? (buttons_of(x.state) | event.button) : (buttons_of(x.state) & ~event.button);
    fSink->HandleEvent(event);
}

// Fills in what the handlers have in common: type, window id and the current time. A null window
// gives id 0. The other fields, event.clock among them, are left to the caller.
InputEvent X11Backend::_NewEvent(InputType type, const ServerWindow* window) const
{
    InputEvent event;
    event.type = type;
    event.window = window != nullptr ? window->id : 0;
    event.when = system_time();
    return event;
}

void X11Backend::_SetPointer(InputEvent* event, int rootX, int rootY, unsigned int state)
{
    event->x = rootX;
    event->y = rootY;
    event->buttons = buttons_of(state);
    event->modifiers = _Modifiers(state);
}

// Sends one X event to its handler. The order counts: shared memory completions first, then the
// tray and drop handlers, which may consume the event, and last the switch on core event types.
void X11Backend::_HandleEvent(XEvent& x)
{
    // The completion event belongs to an X extension, whose event numbers are given out at run
    // time, so it cannot be a case label below.
    if ((fShmAvailable || fShmCompletion >= 0) && x.type == fShmCompletion) {
        _OnShmCompletion(reinterpret_cast<XShmCompletionEvent&>(x));
        return;
    }
    // A false result does not mean nothing happened: for a button or motion event on a tray icon,
    // _HandleTrayEvent() may first report a new frame and then let the event go on to the switch.
    if (_HandleTrayEvent(x) || _HandleDropEvent(x))
        return;
    switch (x.type) {
    case Expose:
        _OnExpose(x.xexpose);
        return;
    case MapNotify:
        _OnMap(x.xmap);
        return;
    case UnmapNotify:
        _OnUnmap(x.xunmap);
        return;
    case ConfigureNotify:
        _OnConfigure(x.xconfigure);
        return;
    case DestroyNotify:
        _OnDestroy(x.xdestroywindow);
        return;
    case FocusIn:
    case FocusOut:
        _OnFocus(x.xfocus);
        return;
    case ClientMessage:
        _OnClientMessage(x.xclient);
        return;
    case ButtonPress:
    case ButtonRelease:
        _HandleButton(x.xbutton, x.type == ButtonPress);
        return;
    case MotionNotify:
    case EnterNotify:
        _OnPointerMoved(x);
        return;
    case LeaveNotify:
        _OnPointerLeft(x.xcrossing);
        return;
    case KeyPress:
    case KeyRelease:
        _HandleKey(x.xkey, x.type == KeyPress);
        return;
    default:
        return;
    }
}

// The X server is done reading a shared memory image. Once no put is outstanding, the region that
// was held back meanwhile is presented.
void X11Backend::_OnShmCompletion(XShmCompletionEvent& done)
{
    ServerWindow* window = _WindowFor(done.drawable);
    X11Window* data = window != nullptr ? _Data(window) : nullptr;
    // A completion may arrive after its window was forgotten or its segment replaced. Counting it
    // against the new segment would release the deferred drawing too early.
    if (data == nullptr || !data->usesShm || done.shmseg != data->shm.shmseg)
        return;
    if (data->pendingCompletions > 0)
        data->pendingCompletions--;
    if (data->pendingCompletions == 0 && !data->deferred.IsEmpty()) {
        // The region is copied and emptied before Present(), so that anything deferred during that
        // call is kept rather than wiped afterwards.
        Region deferred = data->deferred;
        data->deferred.MakeEmpty();
        Present(window, deferred);
    }
}

void X11Backend::_OnExpose(XExposeEvent& x)
{
    ServerWindow* window = _WindowFor(x.window);
    if (window == nullptr)
        return;
    X11Window* data = _Data(window);
    // IntRect includes its right and bottom edges, hence the -1: a piece at x 10 that is 5 wide
    // covers 10 to 14. Pieces gather in data->exposed until the last one, whose count is 0.
    data->exposed.Include(IntRect{x.x, x.y, x.x + x.width - 1, x.y + x.height - 1});
    if (x.count > 0)
        return; // more pieces follow
    Region exposed = data->exposed;
    data->exposed.MakeEmpty();
    Present(window, exposed); // from the surface, which holds the last frame
}

void X11Backend::_OnMap(XMapEvent& x)
{
    ServerWindow* window = _WindowFor(x.window);
    if (window == nullptr)
        return;
    X11Window* data = _Data(window);
    // Set before _UpdateGrab() and _Focus() are called, so that both work with the window's new
    // state.
    data->viewable = true;
    if (window->spec.popup)
        _UpdateGrab();
    if (window->spec.trayIcon) {
        InputEvent shown = _NewEvent(InputType::TrayChanged, window);
        fSink->HandleEvent(shown);
    }
    // A focus request made before the window was on screen has waited until now, as X refuses the
    // focus to a window that is not viewable. The flag is cleared first so that it is served once.
    if (data->wantFocus) {
        data->wantFocus = false;
        _Focus(window, data);
    }
}

void X11Backend::_OnUnmap(XUnmapEvent& x)
{
    ServerWindow* window = _WindowFor(x.window);
    if (window == nullptr)
        return;
    _Data(window)->viewable = false;
    if (window->spec.popup)
        _UpdateGrab();
}

void X11Backend::_OnConfigure(XConfigureEvent& x)
{
    ServerWindow* window = _WindowFor(x.window);
    if (window == nullptr)
        return;
    X11Window* data = _Data(window);
    int rootX = x.x;
    int rootY = x.y;
    // A window manager's synthetic event already has root coordinates, so x and y are used as they
    // are.
    if (!x.send_event) {
        // A real event has coordinates in the (window manager's) parent.
        Window child;
        XTranslateCoordinates(fDisplay, data->xid, fRoot, 0, 0, &rootX, &rootY, &child);
    }
    IntRect frame{rootX, rootY, rootX + x.width - 1, rootY + x.height - 1};
    // Moves and resizes can be announced more than once. Comparing with the last known frame sends
    // one FrameChanged for each actual change.
    if (frame == data->knownFrame)
        return;
    data->knownFrame = frame;
    InputEvent event = _NewEvent(InputType::FrameChanged, window);
    event.frame = frame;
    fSink->HandleEvent(event);
}

// Replaces a window that another client destroyed and tells the program, if it was no popup, that
// a close was requested.
void X11Backend::_OnDestroy(XDestroyWindowEvent& x)
{
    // Our own windows are forgotten before they are destroyed: this one
    // was destroyed by another client. (A tray icon is made again when its
    // tray goes, X11Tray.cpp.)
    ServerWindow* window = _WindowFor(x.window);
    // The same destruction can also be reported through a parent; x.event equals x.window just in
    // the report made to the window itself.
    if (window == nullptr || x.event != x.window || window->spec.trayIcon)
        return;
    X11Window* data = _Data(window);
    _DestroyImage(data);
    // The entry under the dead id goes before CreateWindow(), and whether a popup was showing is
    // noted before it as well, since that is read from the old window's data.
    fWindows.erase(x.window);
    bool wasPopup = window->spec.popup && data->viewable;
    // A new X window stands in, not mapped yet, so that every later
    // request has a window to go to and the next activation shows it.
    CreateWindow(window);
    if (wasPopup)
        _UpdateGrab();
    if (window->spec.popup)
        return;
    // To the program the window was closed, as by its close box.
    InputEvent event = _NewEvent(InputType::CloseRequested, window);
    fSink->HandleEvent(event);
}

// Turns focus changes into Activated events. NotifyPointer and NotifyInferior are skipped too: the
// first merely follows the pointer, the second is a move to or from a child window. Popups do not
// count as activated.
void X11Backend::_OnFocus(XFocusChangeEvent& x)
{
    // Grabs of our own menus move the focus only for their duration.
    if (x.mode == NotifyGrab || x.mode == NotifyUngrab || x.detail == NotifyPointer ||
        x.detail == NotifyInferior)
        return;
    ServerWindow* window = _WindowFor(x.window);
    if (window == nullptr || window->spec.popup)
        return;
    InputEvent event = _NewEvent(InputType::Activated, window);
    event.active = x.type == FocusIn;
    fSink->HandleEvent(event);
}

// Handles the window manager's close box. The window stays as it is; the program gets
// CloseRequested and decides. Other client messages are ignored.
void X11Backend::_OnClientMessage(XClientMessageEvent& x)
{
    ServerWindow* window = _WindowFor(x.window);
    if (window == nullptr || x.message_type != fAtoms[kWmProtocols] ||
        Atom(x.data.l[0]) != fAtoms[kWmDeleteWindow])
        return;
    InputEvent event = _NewEvent(InputType::CloseRequested, window);
    fSink->HandleEvent(event);
}

// Reports motion and entering alike as MouseMoved, so that the position is known as soon as the
// pointer comes in. Crossings caused by a grab starting or ending are skipped, as the pointer did
// not move.
void X11Backend::_OnPointerMoved(XEvent& x)
{
    if (x.type == EnterNotify && x.xcrossing.mode != NotifyNormal)
        return;
    bool motion = x.type == MotionNotify;
    // Each call overwrites x with a later motion event of the same window, so the position, time
    // and state read below belong to the last one: of 10, 20 and 30 in the queue, 30 is sent.
    if (motion) {
        // Only the latest position counts: skip the queued-up ones.
        while (XCheckTypedWindowEvent(fDisplay, x.xmotion.window, MotionNotify, &x)) {
        }
    }
    ServerWindow* window = _WindowFor(motion ? x.xmotion.window : x.xcrossing.window);
    InputEvent event = _NewEvent(InputType::MouseMoved, window);
    event.clock = bigtime_t(motion ? x.xmotion.time : x.xcrossing.time) * 1000;
    if (motion)
        _SetPointer(&event, x.xmotion.x_root, x.xmotion.y_root, x.xmotion.state);
    else
        _SetPointer(&event, x.xcrossing.x_root, x.xcrossing.y_root, x.xcrossing.state);
    fSink->HandleEvent(event);
}

void X11Backend::_OnPointerLeft(XCrossingEvent& x)
{
    // With NotifyInferior the pointer went into a child window and is still inside this one. The
    // event sent below carries window id 0.
    if (x.mode != NotifyNormal || x.detail == NotifyInferior)
        return;
    InputEvent event = _NewEvent(InputType::PointerLeft, nullptr);
    _SetPointer(&event, x.x_root, x.y_root, x.state);
    fSink->HandleEvent(event);
}

} // namespace display
