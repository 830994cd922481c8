// SPDX-License-Identifier: GPL-3.0-or-later
// A rectangle of four floats. Coordinates are inclusive: integer coordinates
// are pixel centres, so BRect(0, 0, 16, 16) covers 17 x 17 pixels while its
// Width() is 16. A rectangle is valid while left <= right and top <= bottom;
// the default one (0, 0, -1, -1) is not.
#pragma once

#include <cmath>

#include "interface/Point.h"
#include "support/SupportDefs.h"

// Holds four independent edges and derives size, corners, hit tests and combinations from them on
// demand. Nothing keeps the edges in order: constructors, Set and the moving calls store whatever
// results, so a caller that needs a real area asks IsValid. The plain moving calls change the
// rectangle itself, while the Copy forms run the same call on a copy and return that.
class BRect
{
public:
    float left = 0.0f;
    float top = 0.0f;
    float right = -1.0f;
    float bottom = -1.0f;

    constexpr BRect() = default;
    constexpr BRect(float left, float top, float right, float bottom)
        : left(left)
        , top(top)
        , right(right)
        , bottom(bottom)
    {
    }
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x)
        , top(leftTop.y)
        , right(rightBottom.x)
        , bottom(rightBottom.y)
    {
    }

    constexpr void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // Rounds a fractional distance up, so 0 to 16.25 gives 17. It is still a distance and not a
    // pixel count: 0 to 16 gives 16 though 17 columns are covered, and the default rectangle gives
    // -1.
    int32 IntegerWidth() const { return int32(std::ceil(right - left)); }
    int32 IntegerHeight() const { return int32(std::ceil(bottom - top)); }
    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    constexpr BPoint LeftTop() const { return BPoint(left, top); }
    constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
    constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
    constexpr BPoint RightTop() const { return BPoint(right, top); }

    constexpr bool Contains(BPoint point) const
    {
        // All four edges count as inside, so a point on an edge shared by two rectangles is in
        // both.
        return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
    }
    constexpr bool Contains(const BRect& other) const
    {
        // Only edges are compared and validity is not checked: the default rectangle counts as
        // contained in (0, 0, 16, 16).
        return other.left >= left && other.right <= right && other.top >= top &&
               other.bottom <= bottom;
    }

    constexpr void OffsetBy(float dx, float dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr void OffsetBy(BPoint delta) { OffsetBy(delta.x, delta.y); }
    // Moves by the difference to the present corner, so both sides shift together and the size is
    // kept.
    constexpr void OffsetTo(float x, float y) { OffsetBy(x - left, y - top); }
    constexpr void OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
    // Moves every side inwards (outwards for negative values).
    constexpr void InsetBy(float dx, float dy)
    {
        // Width shrinks by twice dx. Too large an inset crosses the sides: (0, 0, 16, 16) inset by
        // 9 becomes (9, 9, 7, 7), which is invalid.
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    constexpr void InsetBy(BPoint delta) { InsetBy(delta.x, delta.y); }

    constexpr BRect InsetByCopy(float dx, float dy) const
    {
        BRect copy = *this;
        copy.InsetBy(dx, dy);
        return copy;
    }
    constexpr BRect OffsetByCopy(float dx, float dy) const
    {
        BRect copy = *this;
        copy.OffsetBy(dx, dy);
        return copy;
    }
    constexpr BRect OffsetByCopy(BPoint delta) const { return OffsetByCopy(delta.x, delta.y); }
    constexpr BRect OffsetToCopy(float x, float y) const
    {
        BRect copy = *this;
        copy.OffsetTo(x, y);
        return copy;
    }
    constexpr BRect OffsetToCopy(BPoint point) const { return OffsetToCopy(point.x, point.y); }

    // The common part; invalid when the two do not meet.
    constexpr BRect operator&(const BRect& other) const
    {
        // Takes the inner edge on each side. (0, 0, 16, 16) and (16, 0, 32, 16) give (16, 0, 16,
        // 16), valid with width 0; starting the second at 17 gives left 17, right 16, which is
        // invalid.
        return BRect(left > other.left ? left : other.left, top > other.top ? top : other.top,
                     right < other.right ? right : other.right,
                     bottom < other.bottom ? bottom : other.bottom);
    }
    // The smallest rectangle holding both.
    constexpr BRect operator|(const BRect& other) const
    {
        // Invalid operands are not skipped: (10, 10, 20, 20) joined with the default rectangle
        // gives (0, 0, 20, 20).
        return BRect(left < other.left ? left : other.left, top < other.top ? top : other.top,
                     right > other.right ? right : other.right,
                     bottom > other.bottom ? bottom : other.bottom);
    }
    constexpr bool Intersects(const BRect& other) const
    {
        // Sharing just an edge or a corner is enough, as the common part is then valid with zero
        // width or height.
        return IsValid() && other.IsValid() && (*this & other).IsValid();
    }

    constexpr bool operator==(const BRect& other) const
    {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    constexpr bool operator!=(const BRect& other) const { return !(*this == other); }
};
