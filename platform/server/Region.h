// SPDX-License-Identifier: GPL-3.0-or-later
// A set of pixels kept as disjoint rectangles: clipping and damage.
// Plain data; not synchronised.
#pragma once

#include <vector>

#include "server/PixelBuffer.h"

namespace display
{

class Region
{
public:
    Region() = default;
    explicit Region(IntRect rect) { Include(rect); }

    void MakeEmpty() { fRects.clear(); }
    bool IsEmpty() const { return fRects.empty(); }
    void Set(IntRect rect);
    void Include(IntRect rect);
    void Include(const Region& other);
    void Exclude(IntRect rect);
    void Exclude(const Region& other);
    void IntersectWith(IntRect rect);
    void IntersectWith(const Region& other);
    void OffsetBy(int32 dx, int32 dy);

    bool Contains(int32 x, int32 y) const;
    bool Intersects(IntRect rect) const;
    IntRect Bounds() const;
    int64 Area() const;
    const std::vector<IntRect>& Rects() const { return fRects; }

private:
    std::vector<IntRect> fRects; // pairwise disjoint, none empty
};

} // namespace display
