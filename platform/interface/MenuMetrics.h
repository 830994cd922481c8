// SPDX-License-Identifier: GPL-3.0-or-later
// The measures of a menu, shared by the menu and its items. Private to the
// interface kit.
#pragma once

namespace BPrivate::menu_metrics
{

constexpr float kBorder = 2;       // the outline and the bevel around the items
constexpr float kMarkWidth = 20;   // left of the label: room for the check mark
constexpr float kRightMargin = 14; // right of the label or the shortcut
constexpr float kShortcutGap = 24; // between the label and its shortcut
constexpr float kItemPadding = 5;  // added to the line height of an item
constexpr float kSeparatorHeight = 9;
constexpr float kMinWidth = 60;

} // namespace BPrivate::menu_metrics
