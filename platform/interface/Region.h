// SPDX-License-Identifier: GPL-3.0-or-later
// A set of pixels, as disjoint rectangles: for clipping and invalidating.
// Rectangles follow the drawing coordinates (both edges included; a
// fractional coordinate belongs to the pixel whose centre is nearest).
// Plain data, used by one thread at a time.
#pragma once

#include "interface/Rect.h"
#include "server/Region.h"

struct clipping_rect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

class BRegion
{
public:
    BRegion() = default;
    explicit BRegion(BRect rect);
    BRegion(const BRegion& other) = default;
    BRegion& operator=(const BRegion& other) = default;

    void Set(BRect rect);
    void Set(clipping_rect rect);
    void MakeEmpty() { fRegion.MakeEmpty(); }
    void Include(BRect rect);
    void Include(clipping_rect rect);
    void Include(const BRegion* region);
    void Exclude(BRect rect);
    void Exclude(clipping_rect rect);
    void Exclude(const BRegion* region);
    void IntersectWith(const BRegion* region);
    void OffsetBy(int32 dx, int32 dy) { fRegion.OffsetBy(dx, dy); }
    void OffsetBy(BPoint delta);

    bool Contains(BPoint point) const;
    bool Contains(int32 x, int32 y) const { return fRegion.Contains(x, y); }
    bool Intersects(BRect rect) const;
    BRect Frame() const;
    clipping_rect FrameInt() const;
    int32 CountRects() const { return int32(fRegion.Rects().size()); }
    BRect RectAt(int32 index) const;
    clipping_rect RectAtInt(int32 index) const;

    // The pixels, for the renderer.
    const display::Region& Pixels() const { return fRegion; }
    display::Region& Pixels() { return fRegion; }
    static display::IntRect ToPixels(BRect rect);

private:
    display::Region fRegion;
};
