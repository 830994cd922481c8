// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/TrayToolTip.h"

#include <gtest/gtest.h>

namespace
{

TEST(TrayToolTip, FrameBesideTheIconInsideTheScreen)
{
    const BRect screen(0, 0, 1023, 767);
    struct Case {
        const char* where;
        BRect icon;
        float width, height;
        BRect expected;
    };
    const Case cases[] = {
        // Below the icon, from its left edge.
        {"tray at the top", BRect(100, 0, 116, 16), 199, 59, BRect(100, 19, 299, 78)},
        // Moved left so that its right edge is the screen's.
        {"top right corner", BRect(1000, 0, 1016, 16), 199, 59, BRect(824, 19, 1023, 78)},
        // No room below: above the icon.
        {"tray at the bottom", BRect(100, 751, 116, 767), 199, 59, BRect(100, 689, 299, 748)},
        {"bottom right corner", BRect(1007, 751, 1023, 767), 199, 59, BRect(824, 689, 1023, 748)},
        // Just fits below.
        {"last row below", BRect(0, 689, 16, 705), 99, 59, BRect(0, 708, 99, 767)},
        // Wider or taller than the screen: from its top-left corner.
        {"wider than the screen", BRect(500, 0, 516, 16), 2000, 59, BRect(0, 19, 2000, 78)},
        {"taller than the screen", BRect(0, 300, 16, 316), 99, 900, BRect(0, 0, 99, 900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        BRect frame = deskbar::tool_tip_frame(c.icon, c.width, c.height, screen);
        EXPECT_EQ(frame, c.expected)
            << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
        if (c.height < screen.Height()) {
            EXPECT_FALSE(frame.Intersects(c.icon)) << "over the icon";
        }
    }
}

} // namespace
