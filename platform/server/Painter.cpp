// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace display
{

namespace
{

// Fills a run of pixels: the first few one by one, the rest by copying
// what is filled already in doubling blocks (memcpy moves wide words).
void fill_pixels(uint32* to, int32 count, uint32 pixel)
{
    int32 done = std::min(count, int32(16));
    for (int32 i = 0; i < done; i++)
        to[i] = pixel;
    // For 100 pixels the filled run grows from 16 to 32, 64 and 100. A block is never longer than
    // what is filled already, so the two ranges given to memcpy cannot overlap.
    while (done < count) {
        int32 block = std::min(done, count - done);
        memcpy(to + done, to, size_t(block) * 4);
        done += block;
    }
}

} // namespace

Painter::Painter(const PixelBuffer& target, const Region& clip)
{
    SetTarget(target, clip);
}

void Painter::SetTarget(const PixelBuffer& target, const Region& clip)
{
    fTarget = target;
    fClip = clip;
    // The drawing loops index rows of the target without checking its size; they rely on the clip
    // lying inside the buffer. Any change of target has to pass through here.
    fClip.IntersectWith(target.Bounds());
    // The bounds only cut loops short. A clip of several rectangles can have gaps inside them, so
    // the spans still go through _ForClipped.
    fClipBounds = fClip.Bounds();
}

void Painter::_FillSpan(int32 y, int32 left, int32 right, const pattern& p)
{
    bool solidHigh = p == B_SOLID_HIGH;
    bool solidLow = p == B_SOLID_LOW;
    _ForClipped(y, left, right, [&](uint32* row, int32 l, int32 r) {
        // A solid colour in copy mode does not depend on the pixel below, so the run is
        // overwritten without reading it. Everything else is blended pixel by pixel.
        if (fBlend.mode == B_OP_COPY && (solidHigh || solidLow)) {
            fill_pixels(row + l, r - l + 1, solidHigh ? fBlend.high : fBlend.low);
            return;
        }
        for (int32 x = l; x <= r; x++) {
            // The solid patterns settle the choice without a lookup; other patterns are asked at
            // the pixel's place in the target, so neighbouring spans continue the same pattern.
            bool high = solidHigh || (!solidLow && _IsHigh(p, x, y));
            row[x] = blend_shape(fBlend, row[x], high ? fBlend.high : fBlend.low, !high, 255);
        }
    });
}

void Painter::_FillIntRect(IntRect rect, const pattern& p)
{
    // Cutting to the clip bounds first means a huge rectangle costs only the rows that can show.
    rect = rect & fClipBounds;
    for (int32 y = rect.top; y <= rect.bottom; y++)
        _FillSpan(y, rect.left, rect.right, p);
}

void Painter::FillRect(FRect r, const pattern& p)
{
    _FillIntRect(_PixelBox(r), p);
}

// The rectangles are used as target pixels; unlike in FillRect, they do not pass through
// _PixelBox.
void Painter::FillRegion(const Region& region, const pattern& p)
{
    for (const IntRect& r : region.Rects())
        _FillIntRect(r, p);
}

void Painter::StrokeRect(FRect r, const pattern& p)
{
    IntRect box = _UnitBox(r);
    if (!box.IsValid())
        return;
    // The outline is worked out in units and each side filled as the
    // pixels of its units, so that the sides meet at every scale.
    int32 n = std::max(1, int32(std::lround(fPenSize)));
    // A wide pen straddles the outline, the extra pixel going outwards.
    int32 in = (n - 1) / 2;
    // A pen of 4 gives in = 1 and out = 2: an edge at 10 on the left covers 8 to 11. A pen of 3
    // gives 1 and 1, and a pen of 1 stays on the edge itself.
    int32 out = n - 1 - in;
    IntRect outer{box.left - out, box.top - out, box.right + out, box.bottom + out};
    // At this size opposite sides would touch or overlap, so the whole box is filled once instead.
    if (outer.Width() <= 2 * n || outer.Height() <= 2 * n) {
        _FillIntRect(fScale.ToPixels(outer), p);
        return;
    }
    // The top and bottom sides own the corners, and the left and right sides stop n units short of
    // them. The sides share no unit, which matters for B_OP_INVERT.
    IntRect sides[4] = {
        {outer.left, outer.top, outer.right, outer.top + n - 1},
        {outer.left, outer.bottom - n + 1, outer.right, outer.bottom},
        {outer.left, outer.top + n, outer.left + n - 1, outer.bottom - n},
        {outer.right - n + 1, outer.top + n, outer.right, outer.bottom - n},
    };
    for (const IntRect& side : sides)
        _FillIntRect(fScale.ToPixels(side), p);
    (void)in;
}

void Painter::StrokeLine(FPoint from, FPoint to, const pattern& p)
{
    if (fPenSize > 1.5f) {
        float dx = to.x - from.x;
        float dy = to.y - from.y;
        float length = std::sqrt(dx * dx + dy * dy);
        float h = fPenSize / 2;
        float nx = 0;
        float ny = h;
        // (nx, ny) is the line's normal, half a pen long. A horizontal line with a pen of 4 gets
        // (0, 2), so its quad reaches 2 to either side. A line of no length has no direction and
        // becomes a square.
        if (length > 0) {
            nx = -dy / length * h;
            ny = dx / length * h;
        } else {
            // Rectangle edges are inclusive, so the sides are pulled in by half a unit: a pen of 4
            // at x = 10 spans 8.5 to 11.5, a difference of 3 for four units.
            FillRect(
                FRect{from.x - h + 0.5f, from.y - h + 0.5f, from.x + h - 0.5f, from.y + h - 0.5f},
                p);
            return;
        }
        FPoint quad[4] = {{from.x + nx, from.y + ny},
                          {to.x + nx, to.y + ny},
                          {to.x - nx, to.y - ny},
                          {from.x - nx, from.y - ny}};
        // The corners are still in the caller's coordinates; FillPolygon applies the origin and
        // the scale. The thin lines below add the origin themselves.
        FillPolygon(quad, 4, p);
        return;
    }
    int32 x0 = pixel_of(from.x + fOriginX);
    int32 y0 = pixel_of(from.y + fOriginY);
    int32 x1 = pixel_of(to.x + fOriginX);
    int32 y1 = pixel_of(to.y + fOriginY);
    // Straight lines become rectangles one unit thick, with min and max making the direction
    // irrelevant. A line whose ends fall in the same unit also ends here, as a single unit.
    if (y0 == y1) {
        _FillIntRect(fScale.ToPixels(IntRect{std::min(x0, x1), y0, std::max(x0, x1), y0}), p);
        return;
    }
    if (x0 == x1) {
        _FillIntRect(fScale.ToPixels(IntRect{x0, std::min(y0, y1), x0, std::max(y0, y1)}), p);
        return;
    }
    if (!fScale.IsOne()) {
        // What Bresenham draws, at the finer grid: along its major axis
        // from the first unit's outer edge to the last one's, one unit
        // thick across that axis, through the units' middles.
        IntRect first = fScale.ToPixels(IntRect{x0, y0, x0, y0});
        IntRect last = fScale.ToPixels(IntRect{x1, y1, x1, y1});
        FPoint a{float(first.left + first.right) / 2, float(first.top + first.bottom) / 2};
        FPoint b{float(last.left + last.right) / 2, float(last.top + last.bottom) / 2};
        float dx = b.x - a.x;
        float dy = b.y - a.y;
        float h = fScale.Factor() / 2;
        // Lines with equal x or equal y have returned above, so this one is slanted, and the
        // longer of the two distances can serve as the divisor.
        bool xMajor = std::abs(dx) >= std::abs(dy);
        // Half a unit further at each end along the major axis.
        float t = h / (xMajor ? std::abs(dx) : std::abs(dy));
        // At factor 2, h is 1. With dx = 20 and dy = 10, t is 0.05, so each end moves by 1 pixel
        // in x and 0.5 in y, which keeps the slope.
        FPoint from{a.x - dx * t, a.y - dy * t};
        FPoint to{b.x + dx * t, b.y + dy * t};
        // The thickness is measured straight up and down, or left and right, and not at right
        // angles to the line, as in a Bresenham line, which has one unit for each step of its
        // major axis.
        FPoint across = xMajor ? FPoint{0, h} : FPoint{h, 0};
        FPoint quad[4] = {{from.x + across.x, from.y + across.y},
                          {to.x + across.x, to.y + across.y},
                          {to.x - across.x, to.y - across.y},
                          {from.x - across.x, from.y - across.y}};
        // These corners are pixels already; FillPolygon would map them a second time.
        _FillPolygonPixels(quad, 4, nullptr, p);
        return;
    }
    // Bresenham, both end points included.
    int64 dx = std::abs(int64(x1) - x0);
    // dy is kept negative, so that err holds the balance of both axes in one number. The 64-bit
    // type keeps the differences and the doubling below from overflowing for far-apart ends.
    int64 dy = -std::abs(int64(y1) - y0);
    int32 sx = x0 < x1 ? 1 : -1;
    int32 sy = y0 < y1 ? 1 : -1;
    int64 err = dx + dy;
    int32 x = x0;
    int32 y = y0;
    IntRect reach = fClipBounds;
    for (;;) {
        // Only the drawing is skipped outside the clip; the walk itself goes on, so the pixels
        // chosen do not depend on what is being redrawn.
        if (reach.Contains(x, y))
            _FillSpan(y, x, x, p);
        if (x == x1 && y == y1)
            break;
        // Taken once, before either step, so that both tests see the same error and a diagonal
        // step is possible. From (0,0) to (3,1) err starts at 2, and the pixels are (0,0), (1,0),
        // (2,1) and (3,1).
        int64 e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Painter::FillPolygon(const FPoint* points, int32 count, const pattern& p)
{
    if (points == nullptr || count < 3)
        return;
    std::vector<FPoint> pts(static_cast<size_t>(count));
    std::vector<float> bands(static_cast<size_t>(count), 0.0f);
    PolygonBands extra{bands.data(), 0, 0};
    // At 1x the pixels on the outline are in: where it runs along a row
    // or a column of unit centres, a polygon covers half a unit more. At
    // a larger scale those units' pixels are in, the band of (factor - 1)
    // / 2 pixels beyond the outline mapped.
    float band = (fScale.Factor() - 1) / 2;
    // A whole number is the centre of a unit.
    auto onCentres = [](float v) { return v == std::floor(v); };
    float top = 1e30f;
    float bottom = -1e30f;
    // The extremes must be known before the edges are looked at, because only a flat edge at the
    // very top or bottom widens the polygon there.
    for (int32 i = 0; i < count; i++) {
        top = std::min(top, points[i].y + fOriginY);
        bottom = std::max(bottom, points[i].y + fOriginY);
    }
    for (int32 i = 0; i < count; i++) {
        FPoint a{points[i].x + fOriginX, points[i].y + fOriginY};
        FPoint b{points[(i + 1) % count].x + fOriginX, points[(i + 1) % count].y + fOriginY};
        pts[size_t(i)] = _ToPixels(points[i]);
        // Entry i belongs to the edge from point i to the next. At factor 3 the band is 1, so such
        // an edge takes in one more pixel column.
        if (a.x == b.x && onCentres(a.x))
            bands[size_t(i)] = band;
        if (a.y == b.y && onCentres(a.y) && a.y == top)
            extra.top = band;
        if (a.y == b.y && onCentres(a.y) && a.y == bottom)
            extra.bottom = band;
    }
    // At 1x there is no band, and the null pointer makes the fill sample at the plain rows.
    _FillPolygonPixels(pts.data(), count, band > 0 ? &extra : nullptr, p);
}

void Painter::_FillPolygonPixels(const FPoint* pts, int32 count, const PolygonBands* bands,
                                 const pattern& p)
{
    // Absorbs rounding errors, so that a pixel exactly on the outline is not lost when an edge
    // computes as 6.9999 instead of 7.
    constexpr float kEpsilon = 1e-3f;
    float top = 1e30f;
    float bottom = -1e30f;
    for (int32 i = 0; i < count; i++) {
        // Infinite or NaN coordinates cannot be converted to rows, so such a polygon draws
        // nothing.
        if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y))
            return;
        top = std::min(top, pts[i].y);
        bottom = std::max(bottom, pts[i].y);
    }
    // Rows in the band beyond the top and bottom are sampled there.
    float topBand = bands != nullptr ? bands->top : 0;
    float bottomBand = bands != nullptr ? bands->bottom : 0;
    int32 y0 = std::max(int32(std::ceil(top - kEpsilon - topBand)), fClipBounds.top);
    int32 y1 = std::min(int32(std::floor(bottom + kEpsilon + bottomBand)), fClipBounds.bottom);
    struct Crossing {
        float x;
        float tolerance;
        bool operator<(const Crossing& o) const { return x < o.x; }
    };
    std::vector<Crossing> crossings;
    std::vector<std::pair<int32, int32>> spans;
    for (int32 y = y0; y <= y1; y++) {
        spans.clear();
        // Two samplings, one counting each edge's upper end and one its
        // lower end, together include the pixels on vertices and on the
        // top and bottom outline without double-counting a vertex.
        for (int pass = 0; pass < 2; pass++) {
            crossings.clear();
            // A band row lies beyond the polygon and would cross no edge; it takes the shape of
            // the nearest outline row. With the bottom at 6, row 7 is sampled at 6.
            float sy = bands != nullptr ? std::clamp(float(y), top, bottom) : float(y);
            for (int32 i = 0; i < count; i++) {
                FPoint a = pts[i];
                FPoint b = pts[(i + 1) % count];
                // A level edge would divide by zero below. Its pixels come from the ends of the
                // edges that meet it.
                if (a.y == b.y)
                    continue;
                if (a.y > b.y)
                    std::swap(a, b);
                // For a box from y = 2 to 5, pass 0 finds the sides at row 2 but not at row 5, and
                // pass 1 the reverse. Rows between are found twice and merged later.
                bool active = pass == 0 ? (a.y <= sy && sy < b.y) : (a.y < sy && sy <= b.y);
                if (active)
                    crossings.push_back(
                        Crossing{a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y),
                                 kEpsilon + (bands != nullptr ? bands->edges[i] : 0)});
            }
            std::sort(crossings.begin(), crossings.end());
            // Sorted crossings are taken in pairs, inside from the first to the second, which is
            // the even-odd rule: where a polygon overlaps itself twice, a hole remains.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                float l = std::ceil(crossings[i].x - crossings[i].tolerance);
                float r = std::floor(crossings[i + 1].x + crossings[i + 1].tolerance);
                // Clipped while still float, since a far-off crossing may not fit in an int32.
                l = std::max(l, float(fClipBounds.left));
                r = std::min(r, float(fClipBounds.right));
                if (l <= r)
                    spans.emplace_back(int32(l), int32(r));
            }
        }
        std::sort(spans.begin(), spans.end());
        // Merge, so that no pixel is drawn twice (it matters for B_OP_INVERT).
        for (size_t i = 0; i < spans.size();) {
            int32 l = spans[i].first;
            int32 r = spans[i].second;
            size_t j = i + 1;
            // Spans that merely touch are joined too: 3 to 5 and 6 to 9 become 3 to 9.
            while (j < spans.size() && spans[j].first <= r + 1) {
                r = std::max(r, spans[j].second);
                j++;
            }
            _FillSpan(y, l, r, p);
            i = j;
        }
    }
}

void Painter::StrokePolygon(const FPoint* points, int32 count, bool closed, const pattern& p)
{
    if (points == nullptr || count < 1)
        return;
    if (count == 1) {
        StrokeLine(points[0], points[0], p);
        return;
    }
    for (int32 i = 0; i + 1 < count; i++)
        StrokeLine(points[i], points[i + 1], p);
    // With two points the closing line would only repeat the first one.
    if (closed && count > 2)
        StrokeLine(points[count - 1], points[0], p);
}

void Painter::DrawPixels(const PixelBuffer& source, bool hasAlpha, FRect sourceRect, FRect dest,
                         Sampling sampling)
{
    if (!source.IsValid())
        return;
    int32 sx0 = pixel_of(sourceRect.left);
    int32 sy0 = pixel_of(sourceRect.top);
    int32 sw = pixel_of(sourceRect.right) - sx0 + 1;
    int32 sh = pixel_of(sourceRect.bottom) - sy0 + 1;
    IntRect destRect = _PixelBox(dest);
    int32 dx0 = destRect.left;
    int32 dy0 = destRect.top;
    int32 dw = destRect.Width();
    int32 dh = destRect.Height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // Or-ed into each source pixel, this sets full alpha when the source's own alpha byte carries
    // no meaning.
    uint32 opaque = hasAlpha ? 0 : 0xff000000;
    if (sampling == Sampling::Smooth) {
        _DrawSmooth(source, IntRect{sx0, sy0, sx0 + sw - 1, sy0 + sh - 1}, destRect, opaque);
        return;
    }
    for (const IntRect& clip : fClip.Rects()) {
        IntRect area = destRect & clip;
        for (int32 y = area.top; y <= area.bottom; y++) {
            // Counted from the destination's own top, not from the clipped area, so a partial
            // redraw picks the same source rows. Two rows drawn over four give 0, 0, 1, 1. The
            // product is 64-bit because large sizes would overflow 32.
            int32 sy = sy0 + int32(int64(y - dy0) * sh / dh);
            // The source rectangle may reach beyond the bitmap; the target is left as it is there.
            if (sy < 0 || sy >= source.height)
                continue;
            const uint32* from = source.Row(sy);
            uint32* to = fTarget.Row(y);
            for (int32 x = area.left; x <= area.right; x++) {
                int32 sx = sx0 + int32(int64(x - dx0) * sw / dw);
                if (sx < 0 || sx >= source.width)
                    continue;
                to[x] = blend_bitmap(fBlend, to[x], from[sx] | opaque);
            }
        }
    }
}

float Painter::DrawString(const char* text, int32 length, FPoint pen)
{
    if (text == nullptr || length <= 0 || fText.face < 0)
        return 0;
    int32 advance =
        FontEngine::Default().Layout(fText.face, fText.size, fScale, text, length, &fGlyphs);
    // The pen's unit, then its pixels: the baseline is the lower edge of
    // the unit's last row of pixels.
    int32 baseX = pixel_of(pen.x + fOriginX);
    int32 baseY = pixel_of(pen.y + fOriginY);
    if (!fScale.IsOne()) {
        baseX = fScale.Edge(baseX);
        // At factor 2, unit row 10 covers pixel rows 20 and 21, and the result is 21.
        baseY = fScale.Edge(baseY + 1) - 1;
    }
    // Text always composes over what is there; in copy mode as in over.
    BlendState blend = fBlend;
    if (blend.mode == B_OP_COPY)
        blend.mode = B_OP_OVER;
    // Nothing is drawn, but the advance is still returned so that the caller's pen moves on.
    if (blend.mode == B_OP_OVER && is_transparent_magic(blend.high))
        return float(advance);
    bool overOpaque = blend.mode == B_OP_OVER;
    uint32 high = blend.high | 0xff000000;
    for (const PlacedGlyph& placed : fGlyphs) {
        const GlyphImage& glyph = *placed.image;
        if (glyph.width <= 0 || glyph.height <= 0)
            continue;
        // With the baseline at row 20, top 12 and height 15, the glyph covers rows 9 to 23: twelve
        // down to and including the baseline, three below it.
        IntRect box{baseX + placed.x + glyph.left, baseY + 1 - glyph.top, 0, 0};
        box.right = box.left + glyph.width - 1;
        box.bottom = box.top + glyph.height - 1;
        for (const IntRect& clip : fClip.Rects()) {
            IntRect area = box & clip;
            for (int32 y = area.top; y <= area.bottom; y++) {
                // Coverage is indexed from the unclipped box, so a glyph cut by the clip still
                // finds its own rows and columns.
                const uint8* cov = glyph.coverage.data() + size_t(y - box.top) * glyph.width;
                uint32* row = fTarget.Row(y);
                for (int32 x = area.left; x <= area.right; x++) {
                    uint32 c = cov[x - box.left];
                    if (c == 0)
                        continue;
                    // The common case inline: over an opaque destination.
                    if (overOpaque && (row[x] >> 24) == 255)
                        row[x] = c == 255 ? high : lerp_pixel(row[x], high, c);
                    else
                        row[x] = blend_shape(blend, row[x], blend.high, false, c);
                }
            }
        }
    }
    return float(advance);
}

} // namespace display
