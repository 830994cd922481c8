// SPDX-License-Identifier: GPL-3.0-or-later
// The first start's placement of the information and preferences windows:
// side by side beside the applet, on the screen, one under the other or
// set apart on smaller screens; never one over the other.
#include <gtest/gtest.h>

#include "desktop/WFirstStart.h"

namespace
{

// The frames grown by a window manager's border (8) and title bar (24).
BRect decorated(BRect frame)
{
    return BRect(frame.left - 8, frame.top - 32, frame.right + 8, frame.bottom + 8);
}

TEST(FirstStart, TheWindowsStandSideBySideOnTheScreen)
{
    const BRect applet(10, 30, 110, 110); // the default frames
    const BRect info(200, 200, 600, 434);
    const BRect prefs(200, 200, 500, 600);
    struct Case {
        const char* what;
        BRect screen;
        BRect applet;
        enum { Beside, Under, SetApart } arrangement;
    } const cases[] = {
        {"1024 x 768", BRect(0, 0, 1023, 767), applet, Case::Beside},
        {"1920 x 1080", BRect(0, 0, 1919, 1079), applet, Case::Beside},
        {"800 x 600: moved left to fit", BRect(0, 0, 799, 599), applet, Case::Beside},
        {"applet at the right edge", BRect(0, 0, 1279, 1023), BRect(1170, 900, 1270, 980),
         Case::Beside},
        {"a tall narrow screen", BRect(0, 0, 599, 1199), applet, Case::Under},
        {"640 x 480", BRect(0, 0, 639, 479), applet, Case::SetApart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BRect i = info, p = prefs;
        place_side_by_side(c.screen, c.applet, &i, &p);
        EXPECT_FLOAT_EQ(i.Width(), info.Width());
        EXPECT_FLOAT_EQ(i.Height(), info.Height());
        EXPECT_FLOAT_EQ(p.Width(), prefs.Width());
        EXPECT_FLOAT_EQ(p.Height(), prefs.Height());
        EXPECT_NE(i.LeftTop(), p.LeftTop()) << "one over the other";
        EXPECT_GE(i.left, c.screen.left);
        EXPECT_GE(i.top, c.screen.top);
        EXPECT_GE(p.left, c.screen.left);
        switch (c.arrangement) {
        case Case::Beside:
            EXPECT_FALSE(decorated(i).Intersects(decorated(p)));
            EXPECT_FLOAT_EQ(i.top, p.top);
            EXPECT_LT(i.right, p.left);
            EXPECT_TRUE(c.screen.Contains(decorated(i)));
            EXPECT_TRUE(c.screen.Contains(decorated(p)));
            break;
        case Case::Under:
            EXPECT_FALSE(decorated(i).Intersects(decorated(p)));
            EXPECT_LT(i.bottom, p.top);
            EXPECT_TRUE(c.screen.Contains(decorated(i)));
            EXPECT_TRUE(c.screen.Contains(decorated(p)));
            break;
        case Case::SetApart:
            // Both title bars show.
            EXPECT_GE(p.top - i.top, kFirstStartGap);
            EXPECT_GE(p.left - i.left, kFirstStartGap);
            break;
        }
    }
    // Beside the applet when there is room: right of it, at its top.
    const BRect lower(10, 60, 110, 140);
    BRect i = info, p = prefs;
    place_side_by_side(BRect(0, 0, 1919, 1079), lower, &i, &p);
    EXPECT_FLOAT_EQ(i.left, lower.right + kFirstStartGap);
    EXPECT_FLOAT_EQ(i.top, lower.top);
}

} // namespace
