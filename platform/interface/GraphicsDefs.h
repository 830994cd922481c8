// SPDX-License-Identifier: GPL-3.0-or-later
// Colours, colour spaces, drawing modes and patterns.
//
// Pixels of a B_RGB32/B_RGBA32 buffer lie in memory as the bytes blue,
// green, red, alpha; read as a native 32-bit word on a little-endian machine
// that is 0xAARRGGBB.
#pragma once

#include "support/SupportDefs.h"

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    constexpr rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
        return *this;
    }
    constexpr bool operator==(const rgb_color& other) const
    {
        return red == other.red && green == other.green && blue == other.blue &&
               alpha == other.alpha;
    }
    constexpr bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
    return rgb_color{red, green, blue, alpha};
}

// The magic colour that means "no pixel": a view colour of this value is
// never painted, a pixel of this value in a bitmap drawn with B_OP_OVER or
// B_OP_ALPHA leaves the destination alone.
constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
constexpr rgb_color B_TRANSPARENT_32_BIT = B_TRANSPARENT_COLOR;
constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477; // as a pixel word

enum color_space : uint32 {
    B_NO_COLOR_SPACE = 0x0000,
    B_RGB32 = 0x0008,  // B, G, R, unused
    B_RGBA32 = 0x2008, // B, G, R, A
    B_RGB32_BIG = 0x1008,
    B_RGBA32_BIG = 0x3008,
    B_RGB24 = 0x0003,
    B_RGB16 = 0x0005,
    B_CMAP8 = 0x0004,
    B_GRAY8 = 0x0002,
    B_GRAY1 = 0x0001,
};

// How drawn pixels combine with those already there.
//   B_OP_COPY      the source replaces the destination
//   B_OP_OVER      like copy, but transparent source pixels (the magic
//                  colour, the low colour of a pattern, alpha in a bitmap)
//                  leave the destination visible
//   B_OP_ERASE     paints the low colour where the source has a pixel
//   B_OP_INVERT    inverts the destination where the source has a pixel
//   B_OP_ALPHA     composes by alpha (see source_alpha, alpha_function)
//   the others     per channel: add, subtract, average, min, max; select
//                  swaps high and low colour pixels
enum drawing_mode : uint32 {
    B_OP_COPY,
    B_OP_OVER,
    B_OP_ERASE,
    B_OP_INVERT,
    B_OP_ADD,
    B_OP_SUBTRACT,
    B_OP_BLEND,
    B_OP_MIN,
    B_OP_MAX,
    B_OP_SELECT,
    B_OP_ALPHA,
};

// Where B_OP_ALPHA takes the alpha from: each source pixel, or the high
// colour's alpha for everything.
enum source_alpha : uint32 {
    B_PIXEL_ALPHA = 0,
    B_CONSTANT_ALPHA = 1,
};

// B_ALPHA_OVERLAY blends over the destination and keeps its alpha;
// B_ALPHA_COMPOSITE also composes the destination's alpha (for drawing
// into transparent bitmaps).
enum alpha_function : uint32 {
    B_ALPHA_OVERLAY = 0,
    B_ALPHA_COMPOSITE = 1,
};

// An 8 × 8 pattern: a set bit takes the high colour, a clear bit the low.
struct pattern {
    uint8 data[8];
    constexpr bool operator==(const pattern& other) const
    {
        for (int i = 0; i < 8; i++) {
            if (data[i] != other.data[i])
                return false;
        }
        return true;
    }
};

constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
constexpr pattern B_SOLID_LOW = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

// Bytes per pixel of a colour space, 0 for the spaces below a byte.
int32 bytes_per_pixel(color_space space);
