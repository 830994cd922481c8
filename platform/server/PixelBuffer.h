// SPDX-License-Identifier: GPL-3.0-or-later
// A view of 32-bit pixels (B, G, R, A bytes, see interface/GraphicsDefs.h)
// and the rectangle type the renderer clips with.
//
// A PixelBuffer does not own its pixels unless made by OwnedPixels; all of
// it is plain data, used by one thread at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <memory>

#include "interface/GraphicsDefs.h"

static_assert(std::endian::native == std::endian::little,
              "pixel words are read as 0xAARRGGBB on a little-endian machine");

namespace display
{

// Pixel rectangle, both corners inclusive; empty when right < left or
// bottom < top.
struct IntRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = -1;
    int32 bottom = -1;

    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr int32 Width() const { return right - left + 1; }
    constexpr int32 Height() const { return bottom - top + 1; }
    constexpr bool Contains(int32 x, int32 y) const
    {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    constexpr IntRect operator&(const IntRect& o) const
    {
        return IntRect{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                       std::min(bottom, o.bottom)};
    }
    // The smallest rectangle holding both (an empty one adds nothing).
    constexpr IntRect operator|(const IntRect& o) const
    {
        if (!IsValid())
            return o;
        if (!o.IsValid())
            return *this;
        return IntRect{std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                       std::max(bottom, o.bottom)};
    }
    constexpr bool operator==(const IntRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr IntRect OffsetBy(int32 dx, int32 dy) const
    {
        return IntRect{left + dx, top + dy, right + dx, bottom + dy};
    }
};

constexpr uint32 pack_color(rgb_color c)
{
    return (uint32(c.alpha) << 24) | (uint32(c.red) << 16) | (uint32(c.green) << 8) |
           uint32(c.blue);
}

constexpr rgb_color unpack_color(uint32 p)
{
    return rgb_color{uint8(p >> 16), uint8(p >> 8), uint8(p), uint8(p >> 24)};
}

// The magic transparent colour matches on red, green and blue; its alpha
// byte is not looked at, since B_RGB32 buffers carry none.
constexpr bool is_transparent_magic(uint32 p)
{
    return (p & 0x00ffffff) == (B_TRANSPARENT_MAGIC_RGBA32 & 0x00ffffff);
}
constexpr bool is_transparent_magic(rgb_color c)
{
    return is_transparent_magic(pack_color(c));
}

struct PixelBuffer {
    uint32* bits = nullptr;
    int32 width = 0;
    int32 height = 0;
    int32 stride = 0; // in pixels

    IntRect Bounds() const { return IntRect{0, 0, width - 1, height - 1}; }
    uint32* Row(int32 y) const { return bits + ptrdiff_t(y) * stride; }
    uint32 Pixel(int32 x, int32 y) const { return Row(y)[x]; }
    bool IsValid() const { return bits != nullptr && width > 0 && height > 0; }
};

// Pixels that own their storage (zeroed: transparent black).
class OwnedPixels
{
public:
    OwnedPixels() = default;
    OwnedPixels(int32 width, int32 height) { Resize(width, height); }

    // Keeps nothing of the old content. false when the size is out of range.
    bool Resize(int32 width, int32 height);
    const PixelBuffer& Buffer() const { return fBuffer; }
    void Fill(uint32 pixel);
    // Copies `rect` of `from` (same coordinates here), clipped to both.
    void CopyFrom(const PixelBuffer& from, IntRect rect);

private:
    std::unique_ptr<uint32[]> fStorage;
    PixelBuffer fBuffer;
};

// Largest edge of any surface: keeps width × height × 4 far inside int32
// and size_t limits, and catches nonsense sizes before they allocate.
constexpr int32 kMaxSurfaceEdge = 16384;

void copy_pixels(const PixelBuffer& from, const PixelBuffer& to, IntRect rect);

} // namespace display
