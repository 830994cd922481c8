// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "server/Painter.h"

using namespace display;

namespace
{

// Draws shapes, bitmaps and text into small in-memory canvases and checks the resulting pixels. A
// Canvas starts white with a black high colour; a test changes the painter's state, draws, then
// reads single pixels or asks bounds_of for the extent and count of one exact colour. Drawing
// accumulates on a canvas, so tests that need a clean background make a new one, while others use
// what is already there to see which pixels a mode leaves alone. Rectangles include their right
// and bottom edges throughout.
constexpr uint32 kWhite = 0xffffffff;
constexpr uint32 kBlack = 0xff000000;
constexpr uint32 kRed = 0xffff0000;
constexpr uint32 kBlue = 0xff0000ff;

// The painter draws straight into the memory of `pixels`, which is declared first and so is built
// before the painter and destroyed after it.
struct Canvas {
    OwnedPixels pixels;
    Painter painter;

    explicit Canvas(int32 w = 40, int32 h = 40)
        : pixels(w, h)
    {
        pixels.Fill(kWhite);
        painter.SetTarget(pixels.Buffer(), Region(pixels.Buffer().Bounds()));
        BlendState st;
        st.high = kBlack;
        st.low = kWhite;
        painter.SetBlend(st);
    }
    uint32 at(int32 x, int32 y) const { return pixels.Buffer().Pixel(x, y); }
    // The pixels of the colour: their count and bounding rectangle.
    IntRect bounds_of(uint32 colour, int64* count = nullptr) const
    {
        // Starts out empty, and joining the first matching pixel gives just that pixel. If nothing
        // matches, the result stays an invalid rectangle.
        IntRect box;
        int64 n = 0;
        const PixelBuffer& b = pixels.Buffer();
        for (int32 y = 0; y < b.height; y++) {
            for (int32 x = 0; x < b.width; x++) {
                // Only the exact value counts, so partly covered pixels on an anti-aliased edge
                // are left out.
                if (b.Pixel(x, y) == colour) {
                    box = box | IntRect{x, y, x, y};
                    n++;
                }
            }
        }
        if (count != nullptr)
            *count = n;
        return box;
    }
    void set_high(uint32 c)
    {
        // SetBlend replaces the whole state, so the current one is fetched first to keep the mode
        // and the low colour.
        BlendState st = painter.Blend();
        st.high = c;
        painter.SetBlend(st);
    }
    void set_mode(drawing_mode m)
    {
        BlendState st = painter.Blend();
        st.mode = m;
        painter.SetBlend(st);
    }
};

} // namespace

TEST(Painter, RectanglesCoverBothEdges)
{
    struct Case {
        FRect rect;
        IntRect pixels;
    } cases[] = {
        {{0, 0, 16, 16}, {0, 0, 16, 16}},          // 17 × 17
        {{3, 4, 3, 4}, {3, 4, 3, 4}},              // one pixel
        {{2.4f, 2.5f, 5.49f, 5.5f}, {2, 3, 5, 6}}, // nearest centre, halves up
        {{-10, -10, 2, 2}, {0, 0, 2, 2}},          // cut at the buffer
        {{5, 5, 4, 9}, {}},                        // empty
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.painter.FillRect(c.rect);
        int64 count = 0;
        IntRect got = canvas.bounds_of(kBlack, &count);
        EXPECT_EQ(got, c.pixels) << c.rect.left << "," << c.rect.top;
        // The bounds alone would miss holes, so the count must fill them: 0 to 16 both ways gives
        // 17 × 17 = 289 pixels.
        EXPECT_EQ(count, c.pixels.IsValid() ? int64(c.pixels.Width()) * c.pixels.Height() : 0);
    }
}

TEST(Painter, StrokeRectDrawsOnlyTheOutline)
{
    Canvas canvas;
    canvas.painter.StrokeRect(FRect{2, 3, 12, 9});
    int64 count = 0;
    EXPECT_EQ(canvas.bounds_of(kBlack, &count), (IntRect{2, 3, 12, 9}));
    // Two rows of 11 pixels, x 2 to 12, and two columns of 5 between them, y 4 to 8, so 32 with no
    // corner counted twice.
    EXPECT_EQ(count, 2 * 11 + 2 * 5);
    EXPECT_EQ(canvas.at(3, 4), kWhite);

    Canvas wide;
    wide.painter.SetPenSize(3);
    wide.painter.StrokeRect(FRect{10, 10, 20, 20});
    // A pen of 3 is centred on the edge, one pixel to each side: the left edge at 10 covers 9 to
    // 11, and 12 is the first white pixel inside.
    EXPECT_EQ(wide.bounds_of(kBlack), (IntRect{9, 9, 21, 21}));
    EXPECT_EQ(wide.at(11, 15), kBlack);
    EXPECT_EQ(wide.at(12, 15), kWhite);
}

TEST(Painter, LinesIncludeBothEndPoints)
{
    // A line has one pixel per step along its longer axis, plus one: from (10, 0) to (0, 5) that
    // is 10 + 1 = 11. Lines running up or left must give the same kind of box, and a line of no
    // length still draws one pixel.
    struct Case {
        FPoint a, b;
        int64 pixels;
        IntRect box;
    } cases[] = {
        {{1, 5}, {10, 5}, 10, {1, 5, 10, 5}}, {{7, 9}, {7, 2}, 8, {7, 2, 7, 9}},
        {{0, 0}, {9, 9}, 10, {0, 0, 9, 9}},   {{10, 0}, {0, 5}, 11, {0, 0, 10, 5}},
        {{4, 4}, {4, 4}, 1, {4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.painter.StrokeLine(c.a, c.b);
        int64 count = 0;
        EXPECT_EQ(canvas.bounds_of(kBlack, &count), c.box);
        EXPECT_EQ(count, c.pixels);
        EXPECT_EQ(canvas.at(int32(c.a.x), int32(c.a.y)), kBlack);
        EXPECT_EQ(canvas.at(int32(c.b.x), int32(c.b.y)), kBlack);
    }
}

TEST(Painter, ClippingAndOriginApplyToEveryShape)
{
    Canvas canvas;
    // The clip is in buffer coordinates and does not move with the origin, so the hole stays at 10
    // to 19 while the shapes shift by 5.
    Region clip(IntRect{0, 0, 39, 39});
    clip.Exclude(IntRect{10, 10, 19, 19});
    canvas.painter.SetTarget(canvas.pixels.Buffer(), clip);
    canvas.painter.SetOrigin(5, 5); // a view placed at (5, 5)
    canvas.painter.FillRect(FRect{0, 0, 20, 20});
    canvas.painter.FillEllipse(FRect{0, 0, 20, 20});
    canvas.painter.StrokeLine(FPoint{0, 10}, FPoint{30, 10});
    FPoint tri[3] = {{5, 5}, {15, 5}, {10, 14}};
    canvas.painter.FillPolygon(tri, 3);
    for (int32 y = 10; y <= 19; y++) {
        for (int32 x = 10; x <= 19; x++)
            ASSERT_EQ(canvas.at(x, y), kWhite) << "drawn inside the hole at " << x << "," << y;
    }
    EXPECT_EQ(canvas.at(5, 5), kBlack);
    EXPECT_EQ(canvas.at(25, 25), kBlack);
    EXPECT_EQ(canvas.at(4, 4), kWhite);
    EXPECT_EQ(canvas.at(35, 15), kBlack); // the line, moved by the origin
}

TEST(Painter, OverLeavesTransparentSourcePixelsAlone)
{
    Canvas canvas;
    canvas.painter.FillRect(FRect{0, 0, 39, 39}); // black
    canvas.set_mode(B_OP_OVER);
    // The transparent colour is skipped in over even with full alpha, as the colour itself is what
    // marks it.
    canvas.set_high(pack_color(B_TRANSPARENT_COLOR) | 0xff000000);
    canvas.painter.FillRect(FRect{0, 0, 9, 9});
    EXPECT_EQ(canvas.at(5, 5), kBlack);
    // The low colour of a pattern is transparent in over, drawn in copy.
    canvas.set_high(kRed);
    canvas.painter.FillRect(FRect{0, 0, 9, 9}, B_MIXED_COLORS);
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(1, 0), kBlack);
    canvas.set_mode(B_OP_COPY);
    // Drawn over black, so the white pixels show that copy really painted the low colour.
    canvas.painter.FillRect(FRect{20, 20, 29, 29}, B_MIXED_COLORS);
    EXPECT_EQ(canvas.at(20, 20), kRed);
    EXPECT_EQ(canvas.at(21, 20), kWhite);
    EXPECT_EQ(canvas.at(20, 21), kWhite);
}

TEST(Painter, BitmapsComposeByAlpha)
{
    OwnedPixels src(4, 1);
    uint32* p = src.Buffer().bits;
    p[0] = kBlue;                                   // opaque
    p[1] = 0x000000ff;                              // fully transparent blue
    p[2] = 0x800000ff;                              // half transparent blue
    p[3] = B_TRANSPARENT_MAGIC_RGBA32 | 0xff000000; // the magic colour
    // For the half transparent pixel, alpha 0x80 is 128 of 255: blue becomes about 128 (0x80) and
    // the red beneath keeps about 127 (0x7f). The magic colour is skipped in over even when alpha
    // is ignored, while copy stores the source bits unchanged, alpha included.
    struct Case {
        drawing_mode mode;
        bool hasAlpha;
        uint32 expect[4];
    } cases[] = {
        {B_OP_OVER, true, {kBlue, kRed, 0xff7f0080, kRed}},
        {B_OP_ALPHA, true, {kBlue, kRed, 0xff7f0080, kRed}},
        {B_OP_OVER, false, {kBlue, kBlue, kBlue, kRed}}, // no alpha channel: opaque
        {B_OP_COPY, true, {kBlue, 0x000000ff, 0x800000ff, p[3]}},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 2);
        canvas.set_high(kRed);
        canvas.painter.FillRect(FRect{0, 0, 7, 1});
        canvas.set_mode(c.mode);
        // The target is columns 2 to 5 of row 1, which leaves columns 1 and 6 to show any spill to
        // the sides.
        canvas.painter.DrawPixels(src.Buffer(), c.hasAlpha, FRect{0, 0, 3, 0}, FRect{2, 1, 5, 1});
        for (int32 i = 0; i < 4; i++) {
            uint32 got = canvas.at(2 + i, 1);
            uint32 want = c.expect[i];
            // Compared channel by channel with a tolerance of 1, so the rounding of the blend does
            // not matter.
            for (int shift = 0; shift < 32; shift += 8) {
                EXPECT_NEAR(int((got >> shift) & 0xff), int((want >> shift) & 0xff), 1)
                    << "mode " << c.mode << " pixel " << i << std::hex << " got " << got;
            }
        }
        EXPECT_EQ(canvas.at(1, 1), kRed);
        EXPECT_EQ(canvas.at(6, 1), kRed);
    }
}

TEST(Painter, DrawPixelsTakesASubRectangleAndScales)
{
    OwnedPixels src(8, 8);
    for (int32 y = 0; y < 8; y++) {
        // Each pixel names its own place, the column in red and the row in blue, so a result tells
        // which source pixel was taken.
        for (int32 x = 0; x < 8; x++)
            src.Buffer().Row(y)[x] = 0xff000000 | uint32(x << 16) | uint32(y);
    }
    Canvas canvas(20, 20);
    canvas.painter.DrawPixels(src.Buffer(), true, FRect{2, 3, 4, 5}, FRect{10, 10, 12, 12});
    EXPECT_EQ(canvas.at(10, 10), 0xff020003u);
    EXPECT_EQ(canvas.at(12, 12), 0xff040005u);
    EXPECT_EQ(canvas.at(13, 13), kWhite);
    EXPECT_EQ(canvas.at(9, 10), kWhite);

    Canvas scaled(20, 20);
    // Two source pixels stretched over four: targets 0 and 1 take source 0, targets 2 and 3 take
    // source 1.
    scaled.painter.DrawPixels(src.Buffer(), true, FRect{0, 0, 1, 1}, FRect{0, 0, 3, 3});
    EXPECT_EQ(scaled.at(1, 1), 0xff000000u);
    EXPECT_EQ(scaled.at(2, 1), 0xff010000u);
    EXPECT_EQ(scaled.at(3, 3), 0xff010001u);
    EXPECT_EQ(scaled.at(4, 4), kWhite);

    // A source rectangle reaching past the pixels draws only what exists.
    Canvas past(20, 20);
    // The scale is still worked out from the full rectangles, one to one here: target 1 takes
    // source 7, and target 2 would need source 8, which does not exist.
    past.painter.DrawPixels(src.Buffer(), true, FRect{6, 6, 9, 9}, FRect{0, 0, 3, 3});
    EXPECT_EQ(past.at(1, 1), 0xff070007u);
    EXPECT_EQ(past.at(2, 2), kWhite);
}

TEST(Painter, AlphaModeBlendsTheHighColour)
{
    Canvas canvas;
    canvas.set_mode(B_OP_ALPHA);
    canvas.set_high(0x80000000); // half-transparent black over white
    canvas.painter.FillRect(FRect{0, 0, 3, 3});
    // 255 × (1 - 128 / 255) = 127.
    EXPECT_NEAR(int(canvas.at(1, 1) & 0xff), 127, 1);
    EXPECT_EQ(canvas.at(1, 1) >> 24, 0xffu); // the destination keeps its alpha
}

TEST(Painter, EllipseFillsItsRectangleSymmetrically)
{
    Canvas canvas;
    canvas.painter.FillEllipse(FRect{2, 2, 18, 18}); // 17 × 17
    EXPECT_EQ(canvas.at(10, 10), kBlack);
    // The extreme pixels of the middle row and column are (nearly) covered.
    EXPECT_LT(canvas.at(2, 10) & 0xff, 8u);
    EXPECT_LT(canvas.at(18, 10) & 0xff, 8u);
    EXPECT_LT(canvas.at(10, 2) & 0xff, 8u);
    EXPECT_EQ(canvas.at(1, 10), kWhite);
    EXPECT_EQ(canvas.at(2, 2), kWhite); // corners stay free
    EXPECT_EQ(canvas.at(18, 18), kWhite);
    for (int32 y = 2; y <= 18; y++) {
        for (int32 x = 2; x <= 18; x++) {
            // The rectangle runs from 2 to 18, so its centre is 10 and x mirrors to 20 - x: 2
            // pairs with 18.
            ASSERT_EQ(canvas.at(x, y), canvas.at(20 - x, y)) << x << "," << y;
            ASSERT_EQ(canvas.at(x, y), canvas.at(x, 20 - y)) << x << "," << y;
        }
    }
    // The rim is anti-aliased: some pixel is neither white nor black.
    bool grey = false;
    for (int32 x = 2; x <= 18; x++)
        grey = grey || (canvas.at(x, 4) != kWhite && canvas.at(x, 4) != kBlack);
    EXPECT_TRUE(grey);
}

TEST(Painter, RoundRectKeepsStraightEdgesCrisp)
{
    Canvas canvas;
    canvas.painter.FillRoundRect(FRect{5, 5, 30, 20}, 4, 4);
    EXPECT_EQ(canvas.at(17, 5), kBlack); // top edge, full pixels
    EXPECT_EQ(canvas.at(5, 12), kBlack);
    EXPECT_EQ(canvas.at(30, 12), kBlack);
    EXPECT_EQ(canvas.at(17, 4), kWhite);
    EXPECT_EQ(canvas.at(5, 5), kWhite); // the corner is cut off
    Canvas ring;
    ring.painter.StrokeRoundRect(FRect{5, 5, 30, 20}, 4, 4);
    EXPECT_EQ(ring.at(17, 5), kBlack);
    EXPECT_EQ(ring.at(17, 6), kWhite);
    EXPECT_EQ(ring.at(17, 12), kWhite);
}

TEST(Painter, PolygonIncludesItsOutlineAndInvertsEachPixelOnce)
{
    Canvas canvas;
    FPoint tri[3] = {{10, 10}, {20, 10}, {15, 15}};
    canvas.painter.FillPolygon(tri, 3);
    int64 count = 0;
    EXPECT_EQ(canvas.bounds_of(kBlack, &count), (IntRect{10, 10, 20, 15}));
    // Each row loses one pixel at both ends, from 11 at y 10 down to the single tip pixel at y 15,
    // 36 in all.
    EXPECT_EQ(count, 11 + 9 + 7 + 5 + 3 + 1);
    canvas.set_mode(B_OP_INVERT);
    canvas.painter.FillPolygon(tri, 3);
    canvas.bounds_of(kBlack, &count);
    // The same triangle over its own black pixels turns them all white. A pixel inverted twice, by
    // the fill and again by the outline, would be black again.
    EXPECT_EQ(count, 0);
}

TEST(Painter, TextSitsOnTheBaselineAndAdvancesAsMeasured)
{
    FontEngine& engine = FontEngine::Default();
    int32 face = engine.FindFace("DejaVu Sans", "Book");
    // The test needs this font on the machine; a negative index means it was not found.
    ASSERT_GE(face, 0);
    Canvas canvas(120, 40);
    canvas.painter.SetTextStyle(TextStyle{face, 20});
    const char* text = "xxxx";
    float advance = canvas.painter.DrawString(text, 4, FPoint{10, 25});
    // Compared exactly, because layout done with StringWidth must agree with what DrawString
    // advances.
    EXPECT_EQ(advance, engine.StringWidth(face, 20, text, 4));
    // Ink: anything darker than white.
    IntRect ink;
    for (int32 y = 0; y < 40; y++) {
        for (int32 x = 0; x < 120; x++) {
            // Glyph edges are anti-aliased, so bounds_of, which matches one exact colour, would
            // miss the grey rim.
            if (canvas.at(x, y) != kWhite)
                ink = ink | IntRect{x, y, x, y};
        }
    }
    EXPECT_EQ(ink.bottom, 25) << "an x ends on the pen's row";
    EXPECT_NEAR(ink.left, 10, 1);
    EXPECT_NEAR(ink.right, 10 + advance - 1, 2);
    EXPECT_NEAR(ink.Height(), 0.55 * 20, 2); // the x-height of DejaVu Sans
}
