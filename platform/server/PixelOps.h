// SPDX-License-Identifier: GPL-3.0-or-later
// Per-pixel arithmetic of the renderer: blending with 8-bit weights and the
// drawing modes. Pixels are 0xAARRGGBB words (see PixelBuffer.h).
#pragma once

#include "interface/GraphicsDefs.h"
#include "server/PixelBuffer.h"

namespace display
{

// x / 255, rounded, for x in 0 .. 255 * 255.
constexpr uint32 div255(uint32 x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// d + (s - d) * a / 255 on all four channels.
constexpr uint32 lerp_pixel(uint32 d, uint32 s, uint32 a)
{
    if (a >= 255)
        return s;
    if (a == 0)
        return d;
    uint32 na = 255 - a;
    uint32 rb = div255(((s >> 16) & 0xff) * a + ((d >> 16) & 0xff) * na) << 16 |
                div255((s & 0xff) * a + (d & 0xff) * na);
    uint32 ag = div255(((s >> 24) & 0xff) * a + ((d >> 24) & 0xff) * na) << 24 |
                div255(((s >> 8) & 0xff) * a + ((d >> 8) & 0xff) * na) << 8;
    return rb | ag;
}

// Lays colour s (its own alpha ignored) over d with weight a: the colour
// channels blend, the alpha composes ("over"), so that drawing into a
// transparent bitmap leaves a correctly transparent edge.
constexpr uint32 over_pixel(uint32 d, uint32 s, uint32 a)
{
    if (a >= 255)
        return s | 0xff000000;
    if (a == 0)
        return d;
    uint32 da = d >> 24;
    if (da == 255)
        return lerp_pixel(d, s | 0xff000000, a);
    // Straight (not premultiplied) alpha: out = (s·a + d·da·(1-a)) / outA.
    uint32 dw = div255(da * (255 - a)); // weight of the destination
    uint32 outA = a + dw;
    if (outA == 0)
        return 0;
    auto channel = [&](int shift) {
        uint32 sc = (s >> shift) & 0xff;
        uint32 dc = (d >> shift) & 0xff;
        return ((sc * a + dc * dw + outA / 2) / outA) & 0xff;
    };
    return (outA << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// s over d with weight a, but the destination keeps its alpha.
constexpr uint32 overlay_pixel(uint32 d, uint32 s, uint32 a)
{
    return (lerp_pixel(d, s, a) & 0x00ffffff) | (d & 0xff000000);
}

constexpr uint32 invert_pixel(uint32 d)
{
    return (d & 0xff000000) | (~d & 0x00ffffff);
}

template <typename Op>
constexpr uint32 per_channel(uint32 d, uint32 s, Op op)
{
    uint32 out = d & 0xff000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32(op(int32((d >> shift) & 0xff), int32((s >> shift) & 0xff))) << shift;
    return out;
}

// The pen state that decides how a source pixel lands.
struct BlendState {
    drawing_mode mode = B_OP_COPY;
    source_alpha sourceAlpha = B_PIXEL_ALPHA;
    alpha_function alphaFunction = B_ALPHA_OVERLAY;
    uint32 high = 0xff000000; // opaque black
    uint32 low = 0xffffffff;  // opaque white
};

// One source pixel of a shape or text: colour `s` (the high or the low
// colour of the pattern, `isLow` telling which) with coverage `cov`.
inline uint32 blend_shape(const BlendState& st, uint32 d, uint32 s, bool isLow, uint32 cov)
{
    switch (st.mode) {
    case B_OP_COPY:
        return lerp_pixel(d, s, cov);
    case B_OP_OVER:
        if (isLow || is_transparent_magic(s))
            return d;
        return over_pixel(d, s, cov);
    case B_OP_ERASE:
        return isLow ? d : over_pixel(d, st.low, cov);
    case B_OP_INVERT:
        return isLow ? d : lerp_pixel(d, invert_pixel(d), cov);
    case B_OP_SELECT:
        if (isLow)
            return d;
        if ((d & 0xffffff) == (st.high & 0xffffff))
            return lerp_pixel(d, st.low, cov);
        if ((d & 0xffffff) == (st.low & 0xffffff))
            return lerp_pixel(d, st.high, cov);
        return d;
    case B_OP_ALPHA: {
        uint32 alpha = st.sourceAlpha == B_CONSTANT_ALPHA ? (st.high >> 24) : (s >> 24);
        uint32 a = div255(alpha * cov);
        return st.alphaFunction == B_ALPHA_COMPOSITE ? over_pixel(d, s, a) : overlay_pixel(d, s, a);
    }
    default:
        break;
    }
    if (is_transparent_magic(s))
        return d;
    uint32 r = d;
    switch (st.mode) {
    case B_OP_ADD:
        r = per_channel(d, s, [](int32 a, int32 b) { return a + b > 255 ? 255 : a + b; });
        break;
    case B_OP_SUBTRACT:
        r = per_channel(d, s, [](int32 a, int32 b) { return a - b < 0 ? 0 : a - b; });
        break;
    case B_OP_BLEND:
        r = per_channel(d, s, [](int32 a, int32 b) { return (a + b) / 2; });
        break;
    case B_OP_MIN:
        r = per_channel(d, s, [](int32 a, int32 b) { return a < b ? a : b; });
        break;
    case B_OP_MAX:
        r = per_channel(d, s, [](int32 a, int32 b) { return a > b ? a : b; });
        break;
    default:
        break;
    }
    return lerp_pixel(d, r, cov);
}

// One pixel `s` of a bitmap drawn onto `d`.
inline uint32 blend_bitmap(const BlendState& st, uint32 d, uint32 s)
{
    switch (st.mode) {
    case B_OP_COPY:
        return s;
    case B_OP_OVER:
        if (is_transparent_magic(s))
            return d;
        return over_pixel(d, s, s >> 24);
    case B_OP_ALPHA: {
        if (is_transparent_magic(s))
            return d;
        uint32 a = st.sourceAlpha == B_CONSTANT_ALPHA ? (st.high >> 24) : (s >> 24);
        return st.alphaFunction == B_ALPHA_COMPOSITE ? over_pixel(d, s, a) : overlay_pixel(d, s, a);
    }
    default:
        if (is_transparent_magic(s))
            return d;
        return blend_shape(st, d, s, false, 255);
    }
}

} // namespace display
