// SPDX-License-Identifier: GPL-3.0-or-later
// The geometry of the status icon: where the condition picture and the
// temperature go in the view's image, and the temperature's text. Pure
// functions, so that the placements can be checked without drawing.
//
// Two layouts exist: the small one of the tray (a 17 x 17 view, 16 x 16
// pictures, 10-point text) and the large one of the applet's window (48 x
// 48 pictures, 32-point text). Bounds are given by their right and bottom
// coordinates (W, H; w, h for the picture), as the view and the picture
// have their origin at (0, 0).
#pragma once

#include <cstddef>

#include "interface/Point.h"
#include "interface/Rect.h"
#include "support/SupportDefs.h"

enum class IconLayout { Deskbar, Window };

constexpr float kDeskbarFontSize = 10;
constexpr float kWindowFontSize = 32;
// Holds "%i" of any int32 and the degree sign.
constexpr size_t kTemperatureTextSize = 16;

// The top-left corner of the picture: left-aligned and centred vertically
// in the tray; centred, then 15 units left and up, in the window.
BPoint icon_position(IconLayout layout, BRect view, BRect icon);

// The start of the temperature's baseline for a text `width` wide: right-
// aligned 5 units above the bottom in the tray; in the window an eighth of
// the width from the right, a tenth of the height above the bottom.
BPoint text_position(IconLayout layout, BRect view, float width);

// The temperature in whole degrees with the degree sign, which the tray
// leaves off numbers of three or more characters (below -9, above 99).
void format_temperature(char (&text)[kTemperatureTextSize], int32 temp, IconLayout layout);
