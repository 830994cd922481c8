// SPDX-License-Identifier: GPL-3.0-or-later
// What a backend reports to the display server: input and window changes,
// in screen coordinates. Plain data.
#pragma once

#include "server/PixelBuffer.h"

namespace display
{

enum class InputType {
    MouseDown,
    MouseUp,
    MouseMoved,
    MouseWheel,
    PointerLeft, // the pointer left all of our windows
    KeyDown,
    KeyUp,
    ModifiersChanged,
    CloseRequested, // the close box
    Activated,      // `active` says whether the window got or lost the focus
    FrameChanged,   // moved or resized by the user or the window manager
    ColorDropped,   // a colour dragged from another program was dropped at x, y
    TrayChanged,    // a tray icon was shown docked in a tray, or as a stand-in
};

struct InputEvent {
    InputType type = InputType::MouseMoved;
    int32 window = 0;   // server window id; 0 when the backend does not know
    bigtime_t when = 0; // system_time() of the event
    // The clock of the source, for telling multiple clicks apart (X server
    // time for X11, `when` for injected events), in microseconds.
    bigtime_t clock = 0;
    int32 x = 0; // the pointer, screen coordinates
    int32 y = 0;
    uint32 button = 0;  // the button that went down or up (B_PRIMARY_MOUSE_BUTTON ...)
    uint32 buttons = 0; // all buttons held after the event
    uint32 modifiers = 0;
    float wheelX = 0;
    float wheelY = 0;
    // Keys: the hardware key code, the character without modifiers (lower
    // case), and the UTF-8 bytes the key produces with them.
    int32 key = 0;
    uint32 rawChar = 0;
    char bytes[8] = {};
    int32 byteCount = 0;
    bool active = false;
    IntRect frame;               // FrameChanged: the new content area
    rgb_color color{0, 0, 0, 0}; // ColorDropped
};

} // namespace display
