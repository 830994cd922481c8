// SPDX-License-Identifier: GPL-3.0-or-later
// The software renderer: draws shapes, bitmaps and text into a 32-bit pixel
// buffer, clipped to a region, in one of the drawing modes.
//
// Coordinates follow the toolkit: integer coordinates are pixel centres, a
// rectangle includes both of its edges (FRect{0, 0, 16, 16} covers 17 × 17
// pixels), and a coordinate is mapped to the pixel whose centre is nearest
// (halves round up). Lines, rectangles and polygons are drawn crisp;
// ellipses, rounded corners and text are anti-aliased.
//
// At a scale other than 1 (see Scale.h) coordinates, the origin and pen
// sizes are in units and the clip is in pixels of the target. Rectangles,
// straight lines and bitmaps' places are taken in whole units, as at 1x,
// and cover the pixels of those units; polygons, ellipses, rounded
// rectangles and text are drawn from their geometry at the finer grid,
// and text from glyphs of the scaled size (its advances stay those of
// units). 8 x 8 patterns repeat per 8 units.
//
// A Painter borrows its target and is used by one thread at a time; it
// keeps no state between calls other than what its setters put in.
#pragma once

#include <vector>

#include "server/FontEngine.h"
#include "server/PixelOps.h"
#include "server/Region.h"
#include "server/Scale.h"

namespace display
{

struct FPoint {
    float x = 0;
    float y = 0;
};

struct FRect {
    float left = 0;
    float top = 0;
    float right = -1;
    float bottom = -1;
};

// The pixel that holds coordinate v.
inline int32 pixel_of(float v)
{
    float f = v + 0.5f;
    if (!(f > -1e9f)) // NaN and hugely negative values
        return -1000000000;
    if (f > 1e9f)
        return 1000000000;
    int32 i = int32(f);
    return (float(i) > f) ? i - 1 : i; // floor
}

struct TextStyle {
    int32 face = -1;
    float size = 12;
};

// How DrawPixels picks source pixels when the sizes differ.
enum class Sampling {
    Nearest, // the nearest source pixel (blocks when enlarging)
    // Area averaging when shrinking, else bilinear, weighted by alpha (a
    // transparent pixel comes out as 0, whatever its colour).
    Smooth,
};

class Painter
{
public:
    Painter() = default;
    Painter(const PixelBuffer& target, const Region& clip);

    void SetTarget(const PixelBuffer& target, const Region& clip);
    // Added to every coordinate (a view's place in the buffer).
    void SetOrigin(float x, float y)
    {
        fOriginX = x;
        fOriginY = y;
    }
    void SetScale(const Scale& scale) { fScale = scale; }
    const Scale& GetScale() const { return fScale; }
    void SetBlend(const BlendState& state) { fBlend = state; }
    const BlendState& Blend() const { return fBlend; }
    void SetPenSize(float size) { fPenSize = size; }
    void SetTextStyle(const TextStyle& style) { fText = style; }
    const Region& Clip() const { return fClip; }

    void FillRect(FRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeRect(FRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeLine(FPoint from, FPoint to, const pattern& p = B_SOLID_HIGH);
    void FillEllipse(FRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeEllipse(FRect rect, const pattern& p = B_SOLID_HIGH);
    void FillRoundRect(FRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
    void StrokeRoundRect(FRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
    // Even-odd fill; points on the outline are inside.
    void FillPolygon(const FPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);
    void StrokePolygon(const FPoint* points, int32 count, bool closed,
                       const pattern& p = B_SOLID_HIGH);
    // Fills the region (given in target pixels, not moved by the origin).
    void FillRegion(const Region& region, const pattern& p = B_SOLID_HIGH);

    // Draws `source` rectangle of the pixels (in source pixels) scaled
    // into `dest`. With `hasAlpha` false the source is opaque apart from
    // the magic transparent colour.
    void DrawPixels(const PixelBuffer& source, bool hasAlpha, FRect sourceRect, FRect dest,
                    Sampling sampling = Sampling::Nearest);

    // Draws UTF-8 text with its baseline start at `pen`; the baseline is
    // the lower edge of the pen's pixel row. Returns the advance.
    float DrawString(const char* text, int32 length, FPoint pen);

private:
    struct Span {
        int32 y;
        int32 left;
        int32 right;
    };

    // The whole units a rectangle covers (origin added), and their pixels.
    IntRect _UnitBox(FRect rect) const
    {
        return IntRect{pixel_of(rect.left + fOriginX), pixel_of(rect.top + fOriginY),
                       pixel_of(rect.right + fOriginX), pixel_of(rect.bottom + fOriginY)};
    }
    IntRect _PixelBox(FRect rect) const { return fScale.ToPixels(_UnitBox(rect)); }
    // A point in target pixels (continuous).
    FPoint _ToPixels(FPoint point) const
    {
        return FPoint{fScale.ToPixels(point.x + fOriginX), fScale.ToPixels(point.y + fOriginY)};
    }
    // Pixels beyond a polygon's outline that count as in: per edge (by
    // its index) across, and above the top and below the bottom.
    struct PolygonBands {
        const float* edges;
        float top;
        float bottom;
    };
    // Fills the polygon given in target pixels: the pixels whose centres
    // are inside or on the outline, or within the bands of it.
    void _FillPolygonPixels(const FPoint* points, int32 count, const PolygonBands* bands,
                            const pattern& p);
    void _DrawSmooth(const PixelBuffer& source, IntRect from, IntRect to, uint32 opaque);
    void _FillSpan(int32 y, int32 left, int32 right, const pattern& p);
    void _FillIntRect(IntRect rect, const pattern& p);
    // Anti-aliased fill of a shape given as, per sample row at height sy,
    // up to two intervals [x0, x1) in continuous coordinates.
    template <typename Intervals>
    void _FillCoverage(float top, float bottom, Intervals intervals, const pattern& p);
    // Both in target pixels: the centre and radii, or the pixel box.
    void _Ellipse(FPoint centre, float rx, float ry, float pen, const pattern& p);
    void _RoundRect(IntRect box, float xRadius, float yRadius, float pen, const pattern& p);
    // Calls f(row, left, right) for the parts of the span inside the clip.
    template <typename F>
    void _ForClipped(int32 y, int32 left, int32 right, F f)
    {
        for (const IntRect& clip : fClip.Rects()) {
            if (y < clip.top || y > clip.bottom)
                continue;
            int32 l = std::max(left, clip.left);
            int32 r = std::min(right, clip.right);
            if (l <= r)
                f(fTarget.Row(y), l, r);
        }
    }
    void _ApplyCoverage(int32 y, int32 left, const float* coverage, int32 count, const pattern& p);
    bool _IsHigh(const pattern& p, int32 x, int32 y) const
    {
        if (!fScale.IsOne()) {
            x = fScale.UnitAt(x);
            y = fScale.UnitAt(y);
        }
        return (p.data[y & 7] & (0x80 >> (x & 7))) != 0;
    }

    PixelBuffer fTarget;
    Region fClip;
    IntRect fClipBounds;
    float fOriginX = 0;
    float fOriginY = 0;
    float fPenSize = 1;
    Scale fScale;
    BlendState fBlend;
    TextStyle fText;
    std::vector<float> fCoverage;
    std::vector<PlacedGlyph> fGlyphs;
};

} // namespace display
