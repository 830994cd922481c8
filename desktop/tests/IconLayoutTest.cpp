// SPDX-License-Identifier: GPL-3.0-or-later
// The status icon's geometry and the temperature's text.
#include <gtest/gtest.h>

#include <string>

#include "desktop/WIconLayout.h"

namespace
{

TEST(IconLayout, WorkedPlacements)
{
    struct Case {
        IconLayout layout;
        BRect view;
        BRect icon;
        BPoint iconAt;
        BPoint penFor10; // the pen for a text 10 units wide
    };
    // BRect edges are inclusive, so the 0 to 16 view is 17 pixels wide. In the tray case the pen
    // at 6 plus a text of 10 ends at the right edge, 16, and the baseline 11 is 5 above the
    // bottom.
    const Case cases[] = {
        {IconLayout::Deskbar, BRect(0, 0, 16, 16), BRect(0, 0, 15, 15), BPoint(0, 0.5f),
         BPoint(6, 11)},
        // The window of the default frame (10, 30, 110, 110).
        {IconLayout::Window, BRect(0, 0, 100, 80), BRect(0, 0, 47, 47), BPoint(11.5f, 1.5f),
         BPoint(77.5f, 72)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(icon_position(c.layout, c.view, c.icon), c.iconAt);
        EXPECT_EQ(text_position(c.layout, c.view, 10), c.penFor10);
    }
}

TEST(IconLayout, TheTrayDropsTheDegreeSignFromLongNumbers)
{
    struct Case {
        int32 temp;
        IconLayout layout;
        const char* text;
    };
    // Both sides of the tray's limit: 99 and -9 keep the sign, while 100 and -10, three characters
    // with the minus, lose it.
    const Case cases[] = {
        {99, IconLayout::Deskbar, "99\xC2\xB0"},
        {100, IconLayout::Deskbar, "100"},
        {-9, IconLayout::Deskbar, "-9\xC2\xB0"},
        {-10, IconLayout::Deskbar, "-10"},
        {0, IconLayout::Deskbar, "0\xC2\xB0"},
        {100, IconLayout::Window, "100\xC2\xB0"},
        {-10, IconLayout::Window, "-10\xC2\xB0"},
        {-2147483647 - 1, IconLayout::Window, "-2147483648\xC2\xB0"},
    };
    for (const Case& c : cases) {
        // The lowest int32 needs the most room: 11 characters, two bytes of UTF-8 degree sign and
        // the terminating null, 14 bytes.
        char text[kTemperatureTextSize];
        format_temperature(text, c.temp, c.layout);
        EXPECT_EQ(std::string(text), c.text) << c.temp;
    }
}

} // namespace
