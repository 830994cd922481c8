// SPDX-License-Identifier: GPL-3.0-or-later
// Message codes of the toolkit, modifier key bits and mouse buttons.
// The codes travel in flattened messages and archives, so their values are
// fixed: each is the four-character code with the first character in the
// most significant byte.
#pragma once

#include "support/SupportDefs.h"

enum : uint32 {
    // Application and looper
    B_ABOUT_REQUESTED = four_cc("_ABR"),
    B_APP_ACTIVATED = four_cc("_ACT"),
    B_ARGV_RECEIVED = four_cc("_ARG"),
    B_CANCEL = four_cc("_CNC"),
    B_PULSE = four_cc("_PUL"),
    B_QUIT_REQUESTED = four_cc("_QRQ"),
    B_READY_TO_RUN = four_cc("_RTR"),
    B_REFS_RECEIVED = four_cc("_RRC"),

    // Replies
    B_MESSAGE_NOT_UNDERSTOOD = four_cc("_MNU"),
    B_NO_REPLY = four_cc("_NRP"),
    B_REPLY = four_cc("_RPY"),

    // Input, delivered to windows
    B_KEY_DOWN = four_cc("_KYD"),
    B_KEY_UP = four_cc("_KYU"),
    B_MODIFIERS_CHANGED = four_cc("_MCH"),
    B_MOUSE_DOWN = four_cc("_MDN"),
    B_MOUSE_MOVED = four_cc("_MMV"),
    B_MOUSE_UP = four_cc("_MUP"),
    B_MOUSE_WHEEL_CHANGED = four_cc("_MWC"),
    B_UNMAPPED_KEY_DOWN = four_cc("_UKD"),
    B_UNMAPPED_KEY_UP = four_cc("_UKU"),

    // Windows and views
    B_MINIMIZE = four_cc("_WMN"),
    B_SCREEN_CHANGED = four_cc("_SCH"),
    B_VALUE_CHANGED = four_cc("_VCH"),
    B_VIEW_MOVED = four_cc("_VMV"),
    B_VIEW_RESIZED = four_cc("_VRS"),
    B_WINDOW_ACTIVATED = four_cc("_ACT"),
    B_WINDOW_MOVED = four_cc("_WMV"),
    B_WINDOW_RESIZED = four_cc("_WRS"),
    B_WORKSPACE_ACTIVATED = four_cc("_WAC"),
    B_WORKSPACES_CHANGED = four_cc("_WCG"),
    B_ZOOM = four_cc("_WZM"),

    // Data exchange
    B_ARCHIVED_OBJECT = four_cc("ARCV"),
    B_COPY = four_cc("COPY"),
    B_CUT = four_cc("CCUT"),
    B_MIME_DATA = four_cc("MIME"),
    B_PASTE = four_cc("PSTE"),
    B_SELECT_ALL = four_cc("SALL"),
    B_SIMPLE_DATA = four_cc("DATA"),

    // Scripting
    B_GET_PROPERTY = four_cc("PGET"),
    B_SET_PROPERTY = four_cc("PSET"),
};

// Modifier keys, as the "modifiers" field of input messages carries them.
enum : uint32 {
    B_SHIFT_KEY = 0x00000001,
    B_COMMAND_KEY = 0x00000002,
    B_CONTROL_KEY = 0x00000004,
    B_CAPS_LOCK = 0x00000008,
    B_SCROLL_LOCK = 0x00000010,
    B_NUM_LOCK = 0x00000020,
    B_OPTION_KEY = 0x00000040,
    B_MENU_KEY = 0x00000080,
    B_LEFT_SHIFT_KEY = 0x00000100,
    B_RIGHT_SHIFT_KEY = 0x00000200,
    B_LEFT_COMMAND_KEY = 0x00000400,
    B_RIGHT_COMMAND_KEY = 0x00000800,
    B_LEFT_CONTROL_KEY = 0x00001000,
    B_RIGHT_CONTROL_KEY = 0x00002000,
    B_LEFT_OPTION_KEY = 0x00004000,
    B_RIGHT_OPTION_KEY = 0x00008000,
};

// Mouse buttons, as the "buttons" field of mouse messages carries them.
enum : uint32 {
    B_PRIMARY_MOUSE_BUTTON = 0x01,
    B_SECONDARY_MOUSE_BUTTON = 0x02,
    B_TERTIARY_MOUSE_BUTTON = 0x04,
};
