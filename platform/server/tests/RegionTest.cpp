// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/Region.h"

using display::IntRect;
using display::Region;

namespace
{

// Every pixel of `area` checked against `inside`; also that no two
// rectangles of the region overlap (its area equals its pixel count).
void expect_pixels(const Region& region, IntRect area, bool (*inside)(int32, int32))
{
    int64 count = 0;
    for (int32 y = area.top; y <= area.bottom; y++) {
        for (int32 x = area.left; x <= area.right; x++) {
            EXPECT_EQ(region.Contains(x, y), inside(x, y)) << "at " << x << "," << y;
            count += inside(x, y) ? 1 : 0;
        }
    }
    // Overlapping rectangles would count their shared pixels twice and make the area too large.
    // `area` must enclose the whole region, or the pixels outside it would break this equality
    // too.
    EXPECT_EQ(region.Area(), count);
}

} // namespace

TEST(Region, IncludeOverlappingKeepsRectanglesDisjoint)
{
    Region r;
    r.Include(IntRect{0, 0, 9, 9});
    r.Include(IntRect{5, 5, 14, 14});
    r.Include(IntRect{2, 2, 3, 3}); // already covered
    // The checked area reaches past the region on every side, so stray pixels are noticed. The
    // union holds 100 + 100 - 25 = 175 pixels.
    expect_pixels(r, IntRect{-2, -2, 16, 16}, [](int32 x, int32 y) {
        return (x >= 0 && x <= 9 && y >= 0 && y <= 9) || (x >= 5 && x <= 14 && y >= 5 && y <= 14);
    });
    // The bounds also take in corners that the region lacks, such as (14, 0).
    EXPECT_EQ(r.Bounds(), (IntRect{0, 0, 14, 14}));
}

TEST(Region, ExcludeCutsAHole)
{
    Region r(IntRect{0, 0, 9, 9});
    r.Exclude(IntRect{3, 3, 5, 5});
    expect_pixels(r, IntRect{-1, -1, 10, 10}, [](int32 x, int32 y) {
        bool square = x >= 0 && x <= 9 && y >= 0 && y <= 9;
        bool hole = x >= 3 && x <= 5 && y >= 3 && y <= 5;
        return square && !hole;
    });
    // Cutting with a rectangle larger than the region must leave nothing behind.
    r.Exclude(IntRect{-5, -5, 20, 20});
    EXPECT_TRUE(r.IsEmpty());
}

TEST(Region, IntersectAndOffset)
{
    Region a(IntRect{0, 0, 9, 9});
    a.Exclude(IntRect{0, 0, 4, 9}); // right half: 5..9
    Region b(IntRect{0, 5, 20, 20});
    // Columns 5 to 9 and rows 5 to 9 remain, which the offset moves to 15 to 19 and 105 to 109.
    a.IntersectWith(b);
    a.OffsetBy(10, 100);
    expect_pixels(a, IntRect{0, 90, 30, 120},
                  [](int32 x, int32 y) { return x >= 15 && x <= 19 && y >= 105 && y <= 109; });
    // Column 14 is right beside the region, so touching is not intersecting; the next check shares
    // just the corner pixel.
    EXPECT_FALSE(a.Intersects(IntRect{0, 0, 14, 200}));
    EXPECT_TRUE(a.Intersects(IntRect{19, 109, 19, 109}));
}

TEST(Region, EmptyRectanglesAddNothing)
{
    Region r;
    // Right is less than left, which makes the rectangle empty although its height is not.
    r.Include(IntRect{5, 5, 4, 9});
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(r.Bounds().IsValid());
}
