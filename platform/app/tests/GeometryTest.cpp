// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "interface/Point.h"
#include "interface/Rect.h"

// Checks BRect and BPoint arithmetic under the rule that both edges belong to a rectangle, so a
// width is right minus left, one less than the pixels covered. A table tries sizes and validity,
// then one rectangle is moved and shrunk, each step starting from the result of the last.
TEST(Geometry, RectanglesUseInclusiveCoordinates)
{
    struct Case {
        BRect rect;
        float width, height;
        int32 integerWidth;
        bool valid;
    } cases[] = {
        {BRect(0, 0, 16, 16), 16, 16, 16, true}, // 17 x 17 pixels
        {BRect(0, 0, 47, 47), 47, 47, 47, true},
        {BRect(2, 3, 2, 3), 0, 0, 0, true},       // one pixel
        {BRect(0, 0, 0.5f, 1), 0.5f, 1, 1, true}, // partial widths round up
        {BRect(), -1, -1, -1, false},
        {BRect(5, 0, 4, 10), -1, 10, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.Width(), c.width);
        EXPECT_EQ(c.rect.Height(), c.height);
        EXPECT_EQ(c.rect.IntegerWidth(), c.integerWidth);
        EXPECT_EQ(c.rect.IsValid(), c.valid);
    }

    BRect r(0, 0, 16, 16);
    EXPECT_TRUE(r.Contains(BPoint(16, 16)));
    EXPECT_TRUE(r.Contains(BPoint(0, 0)));
    EXPECT_FALSE(r.Contains(BPoint(16.5f, 0)));
    EXPECT_FALSE(r.Contains(BPoint(-0.5f, 3)));

    r.OffsetBy(10, 20);
    EXPECT_EQ(r, BRect(10, 20, 26, 36));
    r.OffsetTo(BPoint(1, 2));
    EXPECT_EQ(r, BRect(1, 2, 17, 18));
    // Each edge moves inwards: left 1 + 2 = 3, top 2 + 3 = 5, right 17 - 2 = 15, bottom 18 - 3 =
    // 15.
    r.InsetBy(2, 3);
    EXPECT_EQ(r, BRect(3, 5, 15, 15));
    EXPECT_EQ(r.LeftTop(), BPoint(3, 5));
    EXPECT_EQ(r.RightBottom(), BPoint(15, 15));
    EXPECT_EQ(BPoint(1, 2) + BPoint(3, 4), BPoint(4, 6));
    EXPECT_EQ(BPoint(1, 2) - BPoint(3, 4), BPoint(-2, -2));
}
