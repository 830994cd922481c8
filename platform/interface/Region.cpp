// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Region.h"

#include "server/Painter.h"

using display::IntRect;

namespace
{

// The edges pass through unchanged, here and in the two helpers below, so both types must count
// the right and bottom edges the same way.
IntRect from_clipping(clipping_rect r)
{
    return IntRect{r.left, r.top, r.right, r.bottom};
}

clipping_rect to_clipping(IntRect r)
{
    return clipping_rect{r.left, r.top, r.right, r.bottom};
}

BRect to_rect(IntRect r)
{
    return BRect(float(r.left), float(r.top), float(r.right), float(r.bottom));
}

} // namespace

// Set, Include, Exclude and Intersects all turn a BRect into pixels here, so they agree on which
// pixel a fractional edge falls in.
IntRect BRegion::ToPixels(BRect rect)
{
    return IntRect{display::pixel_of(rect.left), display::pixel_of(rect.top),
                   display::pixel_of(rect.right), display::pixel_of(rect.bottom)};
}

BRegion::BRegion(BRect rect)
{
    Set(rect);
}

void BRegion::Set(BRect rect)
{
    fRegion.Set(ToPixels(rect));
}

void BRegion::Set(clipping_rect rect)
{
    fRegion.Set(from_clipping(rect));
}

void BRegion::Include(BRect rect)
{
    fRegion.Include(ToPixels(rect));
}

void BRegion::Include(clipping_rect rect)
{
    fRegion.Include(from_clipping(rect));
}

void BRegion::Include(const BRegion* region)
{
    if (region != nullptr)
        fRegion.Include(region->fRegion);
}

void BRegion::Exclude(BRect rect)
{
    fRegion.Exclude(ToPixels(rect));
}

void BRegion::Exclude(clipping_rect rect)
{
    fRegion.Exclude(from_clipping(rect));
}

void BRegion::Exclude(const BRegion* region)
{
    if (region != nullptr)
        fRegion.Exclude(region->fRegion);
}

// A null region counts as empty, so the result is empty too; Include and Exclude leave the region
// as it was on null.
void BRegion::IntersectWith(const BRegion* region)
{
    if (region != nullptr)
        fRegion.IntersectWith(region->fRegion);
    else
        fRegion.MakeEmpty();
}

// Each call rounds its own delta to whole pixels, so fractions are not carried over from one call
// to the next.
void BRegion::OffsetBy(BPoint delta)
{
    fRegion.OffsetBy(display::pixel_of(delta.x), display::pixel_of(delta.y));
}

bool BRegion::Contains(BPoint point) const
{
    return fRegion.Contains(display::pixel_of(point.x), display::pixel_of(point.y));
}

bool BRegion::Intersects(BRect rect) const
{
    return fRegion.Intersects(ToPixels(rect));
}

BRect BRegion::Frame() const
{
    return to_rect(fRegion.Bounds());
}

clipping_rect BRegion::FrameInt() const
{
    return to_clipping(fRegion.Bounds());
}

BRect BRegion::RectAt(int32 index) const
{
    // An empty region has a count of 0, so every index is refused.
    if (index < 0 || index >= CountRects())
        return BRect();
    return to_rect(fRegion.Rects()[size_t(index)]);
}

clipping_rect BRegion::RectAtInt(int32 index) const
{
    // The fallback has its right edge below its left: with inclusive edges that is -1 - 0 + 1 = 0
    // pixels wide.
    if (index < 0 || index >= CountRects())
        return clipping_rect{0, 0, -1, -1};
    // The index is known to be non-negative here, so the cast cannot wrap.
    return to_clipping(fRegion.Rects()[size_t(index)]);
}
