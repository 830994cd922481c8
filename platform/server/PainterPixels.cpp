// SPDX-License-Identifier: GPL-3.0-or-later
// The smooth scaling of DrawPixels: a picture drawn smaller is averaged
// over the area each target pixel covers; one drawn larger is interpolated
// between its four nearest pixels. Both weigh colours by alpha, so that
// transparent pixels lend no colour to their neighbours.
#include <algorithm>
#include <cmath>

#include "server/Painter.h"

namespace display
{

namespace
{

struct Sum {
    double alpha = 0;
    double red = 0;
    double green = 0;
    double blue = 0;

    void Add(uint32 pixel, double weight)
    {
        double a = double(pixel >> 24) * weight;
        alpha += a;
        red += double((pixel >> 16) & 0xff) * a;
        green += double((pixel >> 8) & 0xff) * a;
        blue += double(pixel & 0xff) * a;
    }
    // The straight-alpha pixel of the sum, over `weight` in all.
    uint32 Pixel(double weight) const
    {
        if (alpha <= 0 || weight <= 0)
            return 0;
        auto channel = [&](double sum) { return uint32(std::lround(sum / alpha)) & 0xff; };
        uint32 a = uint32(std::lround(alpha / weight)) & 0xff;
        return a << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
    }
};

// The source pixel at (x, y) of the source rectangle, with alpha forced
// for opaque sources.
struct Source {
    const PixelBuffer& buffer;
    IntRect rect;   // in the buffer; may reach beyond it
    IntRect inside; // the part of it in the buffer
    uint32 opaque;

    uint32 At(int32 x, int32 y) const { return buffer.Row(y)[x] | opaque; }
};

uint32 area_average(const Source& source, double stepX, double stepY, int32 tx, int32 ty)
{
    double top = source.rect.top + ty * stepY;
    double bottom = top + stepY;
    double left = source.rect.left + tx * stepX;
    double right = left + stepX;
    Sum sum;
    double weight = 0;
    for (int32 sy = std::max(int32(std::floor(top)), source.inside.top);
         sy <= source.inside.bottom && sy < bottom; sy++) {
        double h = std::min(bottom, sy + 1.0) - std::max(top, double(sy));
        for (int32 sx = std::max(int32(std::floor(left)), source.inside.left);
             sx <= source.inside.right && sx < right; sx++) {
            double w = h * (std::min(right, sx + 1.0) - std::max(left, double(sx)));
            weight += w;
            sum.Add(source.At(sx, sy), w);
        }
    }
    return sum.Pixel(weight);
}

uint32 bilinear(const Source& source, double u, double v)
{
    const IntRect& in = source.inside;
    u = std::clamp(u, double(in.left), double(in.right));
    v = std::clamp(v, double(in.top), double(in.bottom));
    int32 x0 = int32(std::floor(u));
    int32 y0 = int32(std::floor(v));
    int32 x1 = std::min(x0 + 1, in.right);
    int32 y1 = std::min(y0 + 1, in.bottom);
    double fx = u - x0;
    double fy = v - y0;
    Sum sum;
    sum.Add(source.At(x0, y0), (1 - fx) * (1 - fy));
    sum.Add(source.At(x1, y0), fx * (1 - fy));
    sum.Add(source.At(x0, y1), (1 - fx) * fy);
    sum.Add(source.At(x1, y1), fx * fy);
    return sum.Pixel(1);
}

} // namespace

void Painter::_DrawSmooth(const PixelBuffer& buffer, IntRect from, IntRect to, uint32 opaque)
{
    Source source{buffer, from, from & buffer.Bounds(), opaque};
    if (!source.inside.IsValid())
        return;
    bool shrinking = to.Width() <= from.Width() && to.Height() <= from.Height();
    double stepX = double(from.Width()) / to.Width();
    double stepY = double(from.Height()) / to.Height();
    for (const IntRect& clip : fClip.Rects()) {
        IntRect area = to & clip;
        for (int32 y = area.top; y <= area.bottom; y++) {
            uint32* row = fTarget.Row(y);
            int32 ty = y - to.top;
            // Pixel centres line up: target centre t is source t' with
            // (t' + 0.5) = (t + 0.5) * step.
            double v = from.top + (ty + 0.5) * stepY - 0.5;
            for (int32 x = area.left; x <= area.right; x++) {
                int32 tx = x - to.left;
                uint32 pixel = shrinking
                                   ? area_average(source, stepX, stepY, tx, ty)
                                   : bilinear(source, from.left + (tx + 0.5) * stepX - 0.5, v);
                row[x] = blend_bitmap(fBlend, row[x], pixel);
            }
        }
    }
}

} // namespace display
