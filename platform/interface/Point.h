// SPDX-License-Identifier: GPL-3.0-or-later
// A point in a two-dimensional coordinate space: plain data, two floats.
#pragma once

// Coordinates are combined one axis at a time, with no rounding or range check. Set, += and -=
// change the point in place, the last two returning it so that calls can be chained; the other
// operators leave both operands alone.
class BPoint
{
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr BPoint() = default;
    constexpr BPoint(float x, float y)
        : x(x)
        , y(y)
    {
    }

    constexpr void Set(float newX, float newY)
    {
        x = newX;
        y = newY;
    }

    constexpr BPoint operator+(const BPoint& other) const
    {
        return BPoint(x + other.x, y + other.y);
    }
    constexpr BPoint operator-(const BPoint& other) const
    {
        return BPoint(x - other.x, y - other.y);
    }
    constexpr BPoint operator-() const { return BPoint(-x, -y); }
    constexpr BPoint& operator+=(const BPoint& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    constexpr BPoint& operator-=(const BPoint& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    // Exact float comparison without tolerance: 0.0 equals -0.0, but a point with a NaN coordinate
    // is unequal even to itself.
    constexpr bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
    constexpr bool operator!=(const BPoint& other) const { return !(*this == other); }
};

constexpr BPoint B_ORIGIN(0.0f, 0.0f);
