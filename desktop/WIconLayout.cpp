// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WIconLayout.h"

#include <cstdio>

namespace
{

// Places the picture and the temperature by arithmetic on right and bottom coordinates alone, with
// one branch for each layout.
constexpr float kWindowIconOffset = 15;
constexpr float kDeskbarBaselineLift = 5;
constexpr float kWindowRightMargin = 0.125f;
constexpr float kWindowBaselineDivisor = 10;

} // namespace

BPoint icon_position(IconLayout layout, BRect view, BRect icon)
{
    float w = icon.right;
    float h = icon.bottom;
    float W = view.right;
    float H = view.bottom;
    if (layout == IconLayout::Deskbar)
        return BPoint(0, H / 2 - h / 2);
    return BPoint(W / 2 - w / 2 - kWindowIconOffset, H / 2 - h / 2 - kWindowIconOffset);
}

BPoint text_position(IconLayout layout, BRect view, float width)
{
    float W = view.right;
    float H = view.bottom;
    if (layout == IconLayout::Deskbar)
        return BPoint(W - width, H - kDeskbarBaselineLift);
    // With W = H = 100 and a text 40 wide, x is 100 - 40 - 12.5 = 47.5 and y is 90.
    return BPoint(W - width - W * kWindowRightMargin, H - H / kWindowBaselineDivisor);
}

void format_temperature(char (&text)[kTemperatureTextSize], int32 temp, IconLayout layout)
{
    // The tray shows 99 with the sign and 100 without. The longest text, "-2147483648" with the
    // two-byte sign and the final zero, takes 14 bytes.
    bool withDegree = layout == IconLayout::Window || (temp >= -9 && temp <= 99);
    snprintf(text, sizeof(text), withDegree ? "%i\xC2\xB0" : "%i", int(temp));
}
