// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/InterfaceDefs.h"

#include <algorithm>

#include "server/DisplayServer.h"

// Supplies the interface kit's system colours, tints, modifier state and click interval. The
// colours are constants picked by a switch, so they need no set-up, while modifiers asks the
// shared display server object each time. Callers can feed a colour from ui_color into tint_color
// to get a lighter or darker shade of it.
rgb_color ui_color(color_which which)
{
    // The classic light-grey look: panels at 216, white documents, a blue
    // keyboard focus, a yellow window tab.
    switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
        return make_color(216, 216, 216);
    case B_PANEL_TEXT_COLOR:
    case B_DOCUMENT_TEXT_COLOR:
    case B_CONTROL_TEXT_COLOR:
    case B_MENU_ITEM_TEXT_COLOR:
    case B_TOOL_TIP_TEXT_COLOR:
        return make_color(0, 0, 0);
    case B_DOCUMENT_BACKGROUND_COLOR:
        return make_color(255, 255, 255);
    case B_CONTROL_BACKGROUND_COLOR:
        return make_color(245, 245, 245);
    case B_CONTROL_BORDER_COLOR:
        return make_color(0, 0, 0);
    case B_CONTROL_HIGHLIGHT_COLOR:
        return make_color(102, 152, 203);
    case B_NAVIGATION_BASE_COLOR:
        return make_color(0, 0, 229);
    case B_NAVIGATION_PULSE_COLOR:
        return make_color(0, 0, 0);
    case B_SHINE_COLOR:
        return make_color(255, 255, 255);
    case B_SHADOW_COLOR:
        return make_color(0, 0, 0);
    case B_MENU_BACKGROUND_COLOR:
        return make_color(219, 219, 219);
    case B_MENU_SELECTED_BACKGROUND_COLOR:
        return make_color(168, 168, 168);
    case B_MENU_SELECTED_ITEM_TEXT_COLOR:
        return make_color(0, 0, 0);
    case B_MENU_SELECTED_BORDER_COLOR:
        return make_color(128, 128, 128);
    case B_TOOL_TIP_BACKGROUND_COLOR:
        return make_color(255, 255, 208);
    case B_SUCCESS_COLOR:
        return make_color(0, 160, 0);
    case B_FAILURE_COLOR:
        return make_color(210, 0, 0);
    case B_WINDOW_TAB_COLOR:
        return make_color(255, 203, 0);
    case B_DESKTOP_COLOR:
        return make_color(51, 102, 152);
    }
    // The switch has no default label, so a value matching no case ends up here.
    return make_color(0, 0, 0);
}

// Scales each channel linearly and passes alpha through. Tint 1.407 turns 255 into 255 * 0.593 =
// 151.2, stored as 151; tint 0.59 turns 100 into 255 - 155 * 0.59 = 163.55, stored as 164.
rgb_color tint_color(rgb_color color, float tint)
{
    auto channel = [tint](uint8 c) {
        float v;
        // The max calls here and below hold tints under 0 at white and tints over 2 at black.
        if (tint <= 1.0f) // towards white
            v = 255.0f - (255.0f - float(c)) * std::max(0.0f, tint);
        else // towards black
            v = float(c) * std::max(0.0f, 2.0f - tint);
        // The cast truncates, so adding 0.5 rounds to nearest; the clamp keeps 255.5 at 255.
        return uint8(std::clamp(v + 0.5f, 0.0f, 255.0f));
    };
    return make_color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}

uint32 modifiers()
{
    return display::DisplayServer::Get()->Modifiers();
}

status_t get_click_speed(bigtime_t* interval)
{
    // A null pointer is refused before anything is written.
    if (interval == nullptr)
        return B_BAD_VALUE;
    *interval = kDoubleClickInterval;
    return B_OK;
}
