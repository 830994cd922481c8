// SPDX-License-Identifier: GPL-3.0-or-later
// Constants and small functions of the interface kit: the system colours,
// keys, view resizing rules and flags, mouse transits, and the current
// state of the keyboard modifiers.
//
// The keyboard on Linux: the Alt key is the Command key (B_COMMAND_KEY, as
// Command-Q, Command-W and the window shortcuts use it), Control stays
// Control, the Super ("Windows") key is Option, and the Menu key is Menu.
#pragma once

#include "app/AppDefs.h"
#include "interface/GraphicsDefs.h"

// Key codes in the "bytes" and "raw_char" of B_KEY_DOWN.
enum : uint8 {
    B_BACKSPACE = 0x08,
    B_RETURN = 0x0a,
    B_ENTER = 0x0a,
    B_SPACE = 0x20,
    B_TAB = 0x09,
    B_ESCAPE = 0x1b,
    B_SUBSTITUTE = 0x1a,
    B_LEFT_ARROW = 0x1c,
    B_RIGHT_ARROW = 0x1d,
    B_UP_ARROW = 0x1e,
    B_DOWN_ARROW = 0x1f,
    B_INSERT = 0x05,
    B_DELETE = 0x7f,
    B_HOME = 0x01,
    B_END = 0x04,
    B_PAGE_UP = 0x0b,
    B_PAGE_DOWN = 0x0c,
    B_FUNCTION_KEY = 0x10,
};

// Function keys: the "key" field of a B_KEY_DOWN whose byte is B_FUNCTION_KEY.
enum : int32 {
    B_F1_KEY = 0x02,
    B_F2_KEY,
    B_F3_KEY,
    B_F4_KEY,
    B_F5_KEY,
    B_F6_KEY,
    B_F7_KEY,
    B_F8_KEY,
    B_F9_KEY,
    B_F10_KEY,
    B_F11_KEY,
    B_F12_KEY,
    // The keyboard's context-menu key.
    B_CONTEXT_MENU_KEY = 0x68,
};

// Transit of B_MOUSE_MOVED ("be:transit") and of BView::MouseMoved.
enum : uint32 {
    B_ENTERED_VIEW = 0,
    B_INSIDE_VIEW,
    B_EXITED_VIEW,
    B_OUTSIDE_VIEW,
};

// Resizing modes: how a view's edges follow its parent's when the parent
// changes size. Each edge of the view keeps its distance to the parent's
// left/top edge, to its right/bottom edge, or its proportional place
// (centre). B_FOLLOW_NONE behaves as B_FOLLOW_LEFT | B_FOLLOW_TOP.
namespace BPrivate
{
enum : uint32 {
    kFollowStart = 1, // the parent's left or top edge
    kFollowEnd = 2,   // the parent's right or bottom edge
    kFollowCenter = 3,
};
constexpr uint32 follow_rule(uint32 left, uint32 top, uint32 right, uint32 bottom)
{
    return left | (top << 4) | (right << 8) | (bottom << 12);
}
} // namespace BPrivate

enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = BPrivate::follow_rule(BPrivate::kFollowStart, 0, BPrivate::kFollowStart, 0),
    B_FOLLOW_RIGHT = BPrivate::follow_rule(BPrivate::kFollowEnd, 0, BPrivate::kFollowEnd, 0),
    B_FOLLOW_LEFT_RIGHT = BPrivate::follow_rule(BPrivate::kFollowStart, 0, BPrivate::kFollowEnd, 0),
    B_FOLLOW_H_CENTER =
        BPrivate::follow_rule(BPrivate::kFollowCenter, 0, BPrivate::kFollowCenter, 0),
    B_FOLLOW_TOP = BPrivate::follow_rule(0, BPrivate::kFollowStart, 0, BPrivate::kFollowStart),
    B_FOLLOW_BOTTOM = BPrivate::follow_rule(0, BPrivate::kFollowEnd, 0, BPrivate::kFollowEnd),
    B_FOLLOW_TOP_BOTTOM = BPrivate::follow_rule(0, BPrivate::kFollowStart, 0, BPrivate::kFollowEnd),
    B_FOLLOW_V_CENTER =
        BPrivate::follow_rule(0, BPrivate::kFollowCenter, 0, BPrivate::kFollowCenter),
    B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
    B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000u, // redraw all of the view when it changes size
    B_WILL_DRAW = 0x20000000u,             // Draw is called
    B_PULSE_NEEDED = 0x10000000u,          // Pulse is called at the window's pulse rate
    B_NAVIGABLE_JUMP = 0x08000000u,        // a group for Control-Tab navigation
    B_FRAME_EVENTS = 0x04000000u,          // FrameMoved and FrameResized are called
    B_NAVIGABLE = 0x02000000u,             // takes the focus with Tab
    B_SUBPIXEL_PRECISE = 0x01000000u,
    B_DRAW_ON_CHILDREN = 0x00800000u, // drawing is not clipped by the children
    B_INPUT_METHOD_AWARE = 0x00400000u,
    B_SUPPORTS_LAYOUT = 0x00100000u,
};

// BView::SetEventMask / SetMouseEventMask.
enum : uint32 {
    B_POINTER_EVENTS = 0x00000001, // all mouse events, also outside the view
    B_KEYBOARD_EVENTS = 0x00000002,
};
enum : uint32 {
    B_LOCK_WINDOW_FOCUS = 0x00000001,
    B_SUSPEND_VIEW_FOCUS = 0x00000002,
    B_NO_POINTER_HISTORY = 0x00000004,
};

enum border_style : uint32 {
    B_PLAIN_BORDER,
    B_FANCY_BORDER,
    B_NO_BORDER,
};

enum orientation : uint32 {
    B_HORIZONTAL,
    B_VERTICAL,
};

enum alignment : uint32 {
    B_ALIGN_LEFT,
    B_ALIGN_RIGHT,
    B_ALIGN_CENTER,
};

enum button_width : uint32 {
    B_WIDTH_AS_USUAL,
    B_WIDTH_FIXED,
    B_WIDTH_FROM_WIDEST,
    B_WIDTH_FROM_LABEL,
};

enum color_which : int32 {
    B_PANEL_BACKGROUND_COLOR = 1,
    B_PANEL_TEXT_COLOR = 10,
    B_DOCUMENT_BACKGROUND_COLOR = 11,
    B_DOCUMENT_TEXT_COLOR = 12,
    B_CONTROL_BACKGROUND_COLOR = 13,
    B_CONTROL_TEXT_COLOR = 14,
    B_CONTROL_BORDER_COLOR = 15,
    B_CONTROL_HIGHLIGHT_COLOR = 16,
    B_NAVIGATION_BASE_COLOR = 4,
    B_NAVIGATION_PULSE_COLOR = 17,
    B_SHINE_COLOR = 18,
    B_SHADOW_COLOR = 19,
    B_MENU_BACKGROUND_COLOR = 2,
    B_MENU_SELECTED_BACKGROUND_COLOR = 6,
    B_MENU_ITEM_TEXT_COLOR = 7,
    B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
    B_MENU_SELECTED_BORDER_COLOR = 9,
    B_TOOL_TIP_BACKGROUND_COLOR = 20,
    B_TOOL_TIP_TEXT_COLOR = 21,
    B_SUCCESS_COLOR = 100,
    B_FAILURE_COLOR = 101,
    B_WINDOW_TAB_COLOR = 3,
    B_KEYBOARD_NAVIGATION_COLOR = B_NAVIGATION_BASE_COLOR,
    B_DESKTOP_COLOR = 5,
};

// The colour of the look for a purpose; opaque black for an unknown one.
rgb_color ui_color(color_which which);

// Tints: below 1 lighten towards white (0 is white), above 1 darken
// towards black (2 is black).
constexpr float B_LIGHTEN_MAX_TINT = 0.0f;
constexpr float B_LIGHTEN_2_TINT = 0.385f;
constexpr float B_LIGHTEN_1_TINT = 0.590f;
constexpr float B_NO_TINT = 1.0f;
constexpr float B_DARKEN_1_TINT = 1.147f;
constexpr float B_DARKEN_2_TINT = 1.295f;
constexpr float B_DARKEN_3_TINT = 1.407f;
constexpr float B_DARKEN_4_TINT = 1.555f;
constexpr float B_DARKEN_MAX_TINT = 2.0f;
constexpr float B_DISABLED_LABEL_TINT = B_DARKEN_3_TINT;
constexpr float B_HIGHLIGHT_BACKGROUND_TINT = B_DARKEN_2_TINT;
constexpr float B_DISABLED_MARK_TINT = B_LIGHTEN_2_TINT;

rgb_color tint_color(rgb_color color, float tint);

// The modifier keys held right now (the last state the display server saw);
// callable from any thread.
uint32 modifiers();

// The interval within which presses count as one multiple click, in
// microseconds. B_OK.
status_t get_click_speed(bigtime_t* interval);

// How far (in pixels, either axis) the pointer may move between the presses
// of a multiple click.
constexpr int32 kDoubleClickDistance = 4;
constexpr bigtime_t kDoubleClickInterval = 500000;
