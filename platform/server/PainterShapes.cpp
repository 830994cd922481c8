// SPDX-License-Identifier: GPL-3.0-or-later
// The anti-aliased shapes: ellipses and rounded rectangles, rasterised by
// sampling each pixel row at four heights and measuring the exact covered
// width at each.
#include <algorithm>
#include <cmath>

#include "server/Painter.h"

namespace display
{

namespace
{

// Row y is sampled at y - 0.375, y - 0.125, y + 0.125 and y + 0.375. Each sample weighs 1/4, so a
// pixel covered at all four heights sums to 1.
constexpr int32 kSubRows = 4;

struct Interval {
    float from;
    float to;
};

// Half the width of an ellipse of radii rx, ry at height dy from its centre,
// or -1 outside it.
float ellipse_half(float rx, float ry, float dy)
{
    // A radius of 0 counts as outside. _Ellipse relies on this when filling: it passes inner radii
    // of 0 and gets no hole.
    if (rx <= 0 || ry <= 0)
        return -1;
    float t = dy / ry;
    if (t <= -1 || t >= 1)
        return -1;
    return rx * std::sqrt(1 - t * t);
}

// The horizontal extent of a rounded rectangle (continuous outline
// l, t, r, b; corner radii rx, ry) at height sy; false outside it.
bool round_rect_extent(float l, float t, float r, float b, float rx, float ry, float sy,
                       Interval* out)
{
    if (sy < t || sy >= b || l >= r)
        return false;
    // Radii stop at half the side so that opposite corners cannot overlap: a box 10 wide with
    // radius 8 gets 5.
    rx = std::min(rx, (r - l) / 2);
    ry = std::min(ry, (b - t) / 2);
    float inset = 0;
    if (rx > 0 && ry > 0) {
        // How far sy lies into a corner band, measured from the corner centres; it stays 0 between
        // the bands, where the sides are straight.
        float dy = 0;
        if (sy < t + ry)
            dy = t + ry - sy;
        else if (sy > b - ry)
            dy = sy - (b - ry);
        if (dy > 0) {
            float half = ellipse_half(rx, ry, dy);
            if (half < 0)
                return false;
            // With rx = ry = 5 and dy = 3, half is 5 * sqrt(1 - 0.36) = 4, so each side moves in
            // by 1.
            inset = rx - half;
        }
    }
    out->from = l + inset;
    out->to = r - inset;
    return out->from < out->to;
}

// Continuous outline of a pixel rectangle: from the outer edge of its first
// pixel to the outer edge of its last.
struct Outline {
    float l, t, r, b;
};

} // namespace

// Both shape routines end here, passing a callback that yields the intervals at one height. Each
// row sums its samples in fCoverage, whose index 0 stands for fClipBounds.left, and hands the
// touched stretch to _ApplyCoverage. The intervals of one sample must not overlap, or their shared
// pixels would be counted twice.
template <typename Intervals>
void Painter::_FillCoverage(float top, float bottom, Intervals intervals, const pattern& p)
{
    if (!fClipBounds.IsValid() || !(top < bottom))
        return;
    int32 y0 = std::max(pixel_of(top), fClipBounds.top);
    int32 y1 = std::min(pixel_of(bottom), fClipBounds.bottom);
    int32 width = fClipBounds.Width();
    // Growing zeroes the whole buffer, and each row clears what it touched, so every row starts
    // from zeros.
    if (fCoverage.size() < size_t(width))
        fCoverage.assign(size_t(width), 0.0f);
    float leftEdge = float(fClipBounds.left) - 0.5f;
    float rightEdge = float(fClipBounds.right) + 0.5f;
    constexpr float kWeight = 1.0f / kSubRows;
    for (int32 y = y0; y <= y1; y++) {
        // Starting as an empty range lets a row without any coverage be skipped below.
        int32 minX = INT32_MAX;
        int32 maxX = INT32_MIN;
        for (int32 k = 0; k < kSubRows; k++) {
            float sy = float(y) - 0.5f + (float(k) + 0.5f) / kSubRows;
            Interval found[2];
            int32 n = intervals(sy, found);
            for (int32 i = 0; i < n; i++) {
                float a = std::max(found[i].from, leftEdge);
                float b = std::min(found[i].to, rightEdge);
                if (!(a < b))
                    continue;
                int32 pa = pixel_of(a);
                // An interval cut at rightEdge ends on a pixel boundary, which pixel_of rounds up
                // to the pixel past the bounds; the cap keeps the write inside the buffer.
                int32 pb = std::min(pixel_of(b), fClipBounds.right);
                minX = std::min(minX, pa);
                maxX = std::max(maxX, pb);
                float* cov = fCoverage.data() - fClipBounds.left;
                if (pa == pb) {
                    cov[pa] += (b - a) * kWeight;
                    continue;
                }
                // From 2.2 to 5.1, pixel 2 gets 0.3, pixels 3 and 4 get 1 and pixel 5 gets 0.6,
                // each times kWeight: 2.9 in all, the interval's length.
                cov[pa] += (float(pa) + 0.5f - a) * kWeight;
                for (int32 x = pa + 1; x < pb; x++)
                    cov[x] += kWeight;
                cov[pb] += (b - (float(pb) - 0.5f)) * kWeight;
            }
        }
        if (minX <= maxX) {
            float* cov = fCoverage.data() + (minX - fClipBounds.left);
            _ApplyCoverage(y, minX, cov, maxX - minX + 1, p);
            // Must follow _ApplyCoverage, which still reads these values; left uncleared, they
            // would add to the next row.
            std::fill(cov, cov + (maxX - minX + 1), 0.0f);
        }
    }
}

void Painter::_ApplyCoverage(int32 y, int32 left, const float* coverage, int32 count,
                             const pattern& p)
{
    bool solidHigh = p == B_SOLID_HIGH;
    bool solidLow = p == B_SOLID_LOW;
    // Coverage was limited only to the bounds of the clip; here it is cut to the clip's actual
    // rectangles. coverage[0] belongs to pixel `left`, hence the offset below.
    _ForClipped(y, left, left + count - 1, [&](uint32* row, int32 l, int32 r) {
        for (int32 x = l; x <= r; x++) {
            float c = coverage[x - left];
            if (c <= 0.002f)
                continue;
            // The margin lets sums that rounding left just under 1 count as full. Half coverage
            // gives 128.
            uint32 weight = c >= 0.998f ? 255u : uint32(c * 255.0f + 0.5f);
            bool high = solidHigh || (!solidLow && _IsHigh(p, x, y));
            row[x] = blend_shape(fBlend, row[x], high ? fBlend.high : fBlend.low, !high, weight);
        }
    });
}

void Painter::FillEllipse(FRect rect, const pattern& p)
{
    float f = fScale.Factor();
    // Rectangle edges are pixel centres, so half a unit is added to each radius: 0 to 16 gives
    // 8.5, spanning 17 units. The default FRect gives radii of 0 and draws nothing.
    _Ellipse(_ToPixels(FPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}),
             ((rect.right - rect.left) / 2 + 0.5f) * f, ((rect.bottom - rect.top) / 2 + 0.5f) * f,
             0, p);
}

void Painter::StrokeEllipse(FRect rect, const pattern& p)
{
    float f = fScale.Factor();
    _Ellipse(_ToPixels(FPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}),
             ((rect.right - rect.left) / 2 + 0.5f) * f, ((rect.bottom - rect.top) / 2 + 0.5f) * f,
             std::max(1.0f, fPenSize) * f, p);
}

void Painter::_Ellipse(FPoint centre, float rx, float ry, float pen, const pattern& p)
{
    float cx = centre.x;
    float cy = centre.y;
    // Written as a negation so that NaN radii are refused too.
    if (!(rx > 0 && ry > 0))
        return;
    // A pen of 0 fills; otherwise the inner ellipse is cut out.
    float irx = pen > 0 ? rx - pen : 0;
    float iry = pen > 0 ? ry - pen : 0;
    _FillCoverage(
        cy - ry, cy + ry,
        [&](float sy, Interval* out) {
            float half = ellipse_half(rx, ry, sy - cy);
            if (half < 0)
                return 0;
            float inner = ellipse_half(irx, iry, sy - cy);
            // Above and below the hole, or when the pen reaches the centre, the row is one
            // unbroken interval.
            if (inner < 0) {
                out[0] = Interval{cx - half, cx + half};
                return 1;
            }
            out[0] = Interval{cx - half, cx - inner};
            out[1] = Interval{cx + inner, cx + half};
            return 2;
        },
        p);
}

void Painter::FillRoundRect(FRect rect, float xRadius, float yRadius, const pattern& p)
{
    float f = fScale.Factor();
    // The box is snapped to whole units before scaling, whereas FillEllipse keeps fractional
    // positions; the radii are scaled without snapping.
    _RoundRect(_PixelBox(rect), xRadius * f, yRadius * f, 0, p);
}

void Painter::StrokeRoundRect(FRect rect, float xRadius, float yRadius, const pattern& p)
{
    float f = fScale.Factor();
    // A whole number of units, as the straight sides of StrokeRect.
    float pen = std::max(1.0f, std::round(fPenSize)) * f;
    _RoundRect(_PixelBox(rect), xRadius * f, yRadius * f, pen, p);
}

void Painter::_RoundRect(IntRect box, float xRadius, float yRadius, float pen, const pattern& p)
{
    Outline o{float(box.left) - 0.5f, float(box.top) - 0.5f, float(box.right) + 0.5f,
              float(box.bottom) + 0.5f};
    float rx = std::max(0.0f, xRadius);
    float ry = std::max(0.0f, yRadius);
    Outline in{o.l + pen, o.t + pen, o.r - pen, o.b - pen};
    // Taking the pen off the radii keeps the inner corners centred on the outer ones. A radius no
    // larger than the pen leaves a square inner corner.
    float irx = std::max(0.0f, rx - pen);
    float iry = std::max(0.0f, ry - pen);
    _FillCoverage(
        o.t, o.b,
        [&](float sy, Interval* out) {
            Interval outer;
            if (!round_rect_extent(o.l, o.t, o.r, o.b, rx, ry, sy, &outer))
                return 0;
            Interval inner;
            // A pen too thick for the box turns the inner outline inside out; round_rect_extent
            // then reports no inside, and the stroke becomes a fill.
            if (pen <= 0 || !round_rect_extent(in.l, in.t, in.r, in.b, irx, iry, sy, &inner)) {
                out[0] = outer;
                return 1;
            }
            out[0] = Interval{outer.from, inner.from};
            out[1] = Interval{inner.to, outer.to};
            return 2;
        },
        p);
}

} // namespace display
