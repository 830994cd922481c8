// SPDX-License-Identifier: GPL-3.0-or-later
// The display's scale: how many pixels of the screen one unit of the
// toolkit's coordinates takes. Windows, views, pens and fonts are laid out
// in units; the display server owns the factor (one for the whole display)
// and the renderer draws at it, so that a 2x screen shows the same windows
// twice as large, drawn with twice the detail.
//
// The factor comes in quarter steps from 1 to 4 (1, 1.25, 1.5 ...): four
// units are then always a whole number of pixels, so that a layout repeats
// exactly, and every mapping below is exact integer arithmetic. Unit u
// (a pixel at 1x) covers the pixels [Edge(u), Edge(u + 1) - 1]: rectangles
// that touch in units touch in pixels, without a gap or an overlap, at any
// factor. At a fractional factor a 1-unit line is 1 or 2 pixels wide
// depending on where it lies; at a whole factor every unit is a square of
// factor x factor pixels.
//
// Plain data; any thread.
#pragma once

#include "server/Region.h"

namespace display
{

class Scale
{
public:
    static constexpr float kMaxFactor = 4;

    constexpr Scale() = default;
    // The quarter step nearest to `factor`, within 1 .. kMaxFactor (NaN
    // and values below 1 give 1).
    static Scale FromFactor(float factor);

    float Factor() const { return float(fQuarters) / 4.0f; }
    bool IsOne() const { return fQuarters == 4; }
    bool operator==(const Scale& other) const = default;

    // The pixel edge of unit edge `e` (the left or top edge of unit e).
    int32 Edge(int32 e) const { return int32(floor_div(int64(e) * fQuarters + 2, 4)); }
    // The unit whose pixels hold `pixel`.
    int32 UnitAt(int32 pixel) const { return int32(floor_div(4 * int64(pixel) + 1, fQuarters)); }
    // A continuous coordinate (pixel centres are integers in both).
    float ToPixels(float units) const { return IsOne() ? units : (units + 0.5f) * Factor() - 0.5f; }

    // The pixels of a rectangle of whole units.
    IntRect ToPixels(IntRect units) const;
    Region ToPixels(const Region& units) const;
    // The units whose pixels meet the rectangle of pixels.
    IntRect ToUnits(IntRect pixels) const;
    Region ToUnits(const Region& pixels) const;
    // A window's frame: its size does not depend on where it lies (its
    // pixels are counted from its own corner), its corner is Edge of the
    // unit corner. FrameToUnits takes a partly covered last unit in.
    IntRect FrameToPixels(IntRect units) const;
    IntRect FrameToUnits(IntRect pixels) const;

private:
    explicit constexpr Scale(int32 quarters)
        : fQuarters(quarters)
    {
    }
    static constexpr int64 floor_div(int64 a, int64 b)
    {
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    int32 fQuarters = 4;
};

// The scale an X display asks for: from "Xft.dpi" in the text of its
// resources (the RESOURCE_MANAGER property; 96 dpi is 1x), overridden by
// `gdkScale` (the GDK_SCALE variable: a whole number, ignored unless it is
// one). nullptr or unreadable values count as not given; nothing given is
// 1x.
Scale scale_from_settings(const char* resources, const char* gdkScale);

} // namespace display
