// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/Region.h"

namespace display
{

namespace
{

// Appends the parts of `r` outside `cut` (at most four bands).
void subtract(const IntRect& r, const IntRect& cut, std::vector<IntRect>* out)
{
    IntRect overlap = r & cut;
    if (!overlap.IsValid()) {
        out->push_back(r);
        return;
    }
    // The bands above and below take the full width of `r`, while the side bands take only the
    // overlap's rows, so no corner is emitted twice. Cutting 3..5 x 3..5 out of 0..9 x 0..9 leaves
    // 30 + 40 + 9 + 12 = 91 pixels, which is 100 - 9.
    if (r.top < overlap.top)
        out->push_back(IntRect{r.left, r.top, r.right, overlap.top - 1});
    if (overlap.bottom < r.bottom)
        out->push_back(IntRect{r.left, overlap.bottom + 1, r.right, r.bottom});
    if (r.left < overlap.left)
        out->push_back(IntRect{r.left, overlap.top, overlap.left - 1, overlap.bottom});
    if (overlap.right < r.right)
        out->push_back(IntRect{overlap.right + 1, overlap.top, r.right, overlap.bottom});
}

} // namespace

void Region::Set(IntRect rect)
{
    // An empty rectangle therefore leaves the region empty.
    fRects.clear();
    if (rect.IsValid())
        fRects.push_back(rect);
}

void Region::Include(IntRect rect)
{
    if (!rect.IsValid())
        return;
    // Keep the rectangles disjoint: add only the parts not yet covered.
    std::vector<IntRect> pieces{rect};
    // Each rectangle already held trims what is left of the new one. In a single row, adding
    // columns 3..7 to a region holding 0..4 appends just 5..7.
    for (const IntRect& have : fRects) {
        std::vector<IntRect> rest;
        for (const IntRect& piece : pieces)
            subtract(piece, have, &rest);
        pieces.swap(rest);
        // Everything was covered already, so including the same area twice changes nothing.
        if (pieces.empty())
            return;
    }
    fRects.insert(fRects.end(), pieces.begin(), pieces.end());
}

void Region::Include(const Region& other)
{
    for (const IntRect& r : other.fRects)
        Include(r);
}

void Region::Exclude(IntRect rect)
{
    // An empty rectangle cuts nothing.
    if (!rect.IsValid() || fRects.empty())
        return;
    std::vector<IntRect> rest;
    rest.reserve(fRects.size() + 4);
    for (const IntRect& r : fRects)
        subtract(r, rect, &rest);
    fRects.swap(rest);
}

void Region::Exclude(const Region& other)
{
    for (const IntRect& r : other.fRects)
        Exclude(r);
}

void Region::IntersectWith(IntRect rect)
{
    std::vector<IntRect> kept;
    for (const IntRect& r : fRects) {
        IntRect i = r & rect;
        if (i.IsValid())
            kept.push_back(i);
    }
    fRects.swap(kept);
}

void Region::IntersectWith(const Region& other)
{
    std::vector<IntRect> kept;
    for (const IntRect& a : fRects) {
        // Both sets are disjoint, so the overlaps of their pairs are disjoint too and can be
        // appended without going through Include.
        for (const IntRect& b : other.fRects) {
            IntRect i = a & b;
            if (i.IsValid())
                kept.push_back(i);
        }
    }
    fRects.swap(kept);
}

void Region::OffsetBy(int32 dx, int32 dy)
{
    // Moving all rectangles by the same amount keeps them disjoint.
    for (IntRect& r : fRects)
        r = r.OffsetBy(dx, dy);
}

bool Region::Contains(int32 x, int32 y) const
{
    for (const IntRect& r : fRects) {
        if (r.Contains(x, y))
            return true;
    }
    return false;
}

bool Region::Intersects(IntRect rect) const
{
    for (const IntRect& r : fRects) {
        if ((r & rect).IsValid())
            return true;
    }
    return false;
}

IntRect Region::Bounds() const
{
    // Starts out empty, and operator| ignores an empty side, so the first rectangle is taken as it
    // is and an empty region returns an empty rectangle.
    IntRect bounds;
    for (const IntRect& r : fRects)
        bounds = bounds | r;
    return bounds;
}

int64 Region::Area() const
{
    int64 area = 0;
    // No pixel lies in two rectangles, so the plain sum is exact. The product is widened to int64
    // first.
    for (const IntRect& r : fRects)
        area += int64(r.Width()) * r.Height();
    return area;
}

} // namespace display
