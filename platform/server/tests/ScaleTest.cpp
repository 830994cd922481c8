// SPDX-License-Identifier: GPL-3.0-or-later
// The display's scale: where it comes from, how units map to pixels, and
// the renderer drawing the same pictures at 1x and at larger scales.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "server/Painter.h"
#include "server/Scale.h"

using namespace display;

namespace
{

constexpr uint32 kWhite = 0xffffffff;
constexpr uint32 kBlack = 0xff000000;

const float kFactors[] = {1, 1.25f, 1.5f, 2, 3};

// A scene drawn by a painter in units.
using Scene = std::function<void(Painter&)>;

// The scene drawn at the scale into a white canvas of `units` x `units`.
OwnedPixels render(const Scene& scene, const Scale& scale, int32 units = 40)
{
    int32 size = scale.Edge(units);
    OwnedPixels pixels(size, size);
    pixels.Fill(kWhite);
    Painter painter(pixels.Buffer(), Region(pixels.Buffer().Bounds()));
    painter.SetScale(scale);
    BlendState blend;
    blend.high = kBlack;
    blend.low = kWhite;
    painter.SetBlend(blend);
    scene(painter);
    return pixels;
}

// How dark a pixel is: 0 (white) to 1 (black).
double ink(uint32 pixel)
{
    return 1.0 - double(pixel & 0xff) / 255.0;
}

// The pixels with any ink: their bounding rectangle and their total ink.
IntRect ink_bounds(const OwnedPixels& pixels, double* total = nullptr)
{
    IntRect box;
    double sum = 0;
    const PixelBuffer& b = pixels.Buffer();
    for (int32 y = 0; y < b.height; y++) {
        for (int32 x = 0; x < b.width; x++) {
            double i = ink(b.Pixel(x, y));
            if (i > 0) {
                box = box | IntRect{x, y, x, y};
                sum += i;
            }
        }
    }
    if (total != nullptr)
        *total = sum;
    return box;
}

} // namespace

TEST(Scale, ComesFromXftDpiAndGdkScaleOverridesIt)
{
    struct Case {
        const char* resources;
        const char* gdkScale;
        float factor;
    };
    const Case cases[] = {
        {nullptr, nullptr, 1},
        {"", "", 1},
        {"Xft.dpi:\t96\n", nullptr, 1},
        {"Xft.dpi:\t192\n", nullptr, 2},
        {"Xft.dpi:\t144\n", nullptr, 1.5f},
        {"Xft.dpi:\t120\n", nullptr, 1.25f},
        {"Xft.dpi: 192.0", nullptr, 2}, // no newline at the end, a fraction
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", nullptr, 2},
        // The nearest quarter step: 110 dpi is 1.146.
        {"Xft.dpi:\t110\n", nullptr, 1.25f},
        {"Xft.dpi:\t100\n", nullptr, 1},
        // Never below 1, never above 4.
        {"Xft.dpi:\t72\n", nullptr, 1},
        {"Xft.dpi:\t1000\n", nullptr, 4},
        // The last one counts, as in the resource database.
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", nullptr, 2},
        // Other names and unreadable values do not count.
        {"Xft.dpix:\t192\n", nullptr, 1},
        {"*dpi:\t192\n", nullptr, 1},
        {"Xft.dpi:\tlarge\n", nullptr, 1},
        {"Xft.dpi:\t192 dpi\n", nullptr, 1},
        {"Xft.dpi:\t-192\n", nullptr, 1},
        {"Xft.dpi:\t0\n", nullptr, 1},
        {"Xft.dpi\t192\n", nullptr, 1},
        // GDK_SCALE, a whole number, wins.
        {"Xft.dpi:\t96\n", "2", 2},
        {"Xft.dpi:\t192\n", "1", 1},
        {nullptr, "3", 3},
        {nullptr, "9", 4},
        {"Xft.dpi:\t192\n", "1.5", 2},
        {"Xft.dpi:\t192\n", "0", 2},
        {"Xft.dpi:\t192\n", "two", 2},
        {"Xft.dpi:\t192\n", "-2", 2},
    };
    for (const Case& c : cases) {
        Scale scale = scale_from_settings(c.resources, c.gdkScale);
        EXPECT_EQ(scale.Factor(), c.factor)
            << (c.resources != nullptr ? c.resources : "(none)") << " / "
            << (c.gdkScale != nullptr ? c.gdkScale : "(none)");
    }
}

TEST(Scale, EveryUnitHasPixelsAndEveryPixelItsUnit)
{
    for (float factor : kFactors) {
        Scale scale = Scale::FromFactor(factor);
        EXPECT_EQ(scale.Factor(), factor);
        for (int32 u = -50; u <= 50; u++) {
            int32 first = scale.Edge(u);
            int32 last = scale.Edge(u + 1) - 1;
            ASSERT_LE(first, last) << factor << ": unit " << u << " has no pixel";
            ASSERT_LE(last - first + 1, int32(std::ceil(factor))) << factor << ": " << u;
            for (int32 x = first; x <= last; x++)
                ASSERT_EQ(scale.UnitAt(x), u) << factor << ": pixel " << x;
        }
        // Four units are always whole pixels, whatever comes before.
        EXPECT_EQ(scale.Edge(4) - scale.Edge(0), int32(4 * factor)) << factor;
        EXPECT_EQ(scale.Edge(-37) - scale.Edge(-41), int32(4 * factor)) << factor;
        EXPECT_EQ(scale.Edge(100), int32(std::lround(100 * factor))) << factor;
    }
}

TEST(Scale, RectanglesTileAndFramesKeepTheirSizeAnywhere)
{
    for (float factor : kFactors) {
        Scale scale = Scale::FromFactor(factor);
        // Side by side in units, side by side in pixels.
        IntRect left = scale.ToPixels(IntRect{3, 0, 9, 0});
        IntRect right = scale.ToPixels(IntRect{10, 0, 17, 0});
        EXPECT_EQ(left.right + 1, right.left) << factor;
        EXPECT_EQ(scale.ToUnits(left), (IntRect{3, 0, 9, 0})) << factor;
        // A window of 17 x 17 units has the same pixels wherever it is.
        for (int32 at = 0; at < 8; at++) {
            IntRect frame = scale.FrameToPixels(IntRect{at, at, at + 16, at + 16});
            EXPECT_EQ(frame.Width(), scale.Edge(17)) << factor << " at " << at;
            EXPECT_EQ(frame.left, scale.Edge(at)) << factor;
            EXPECT_EQ(scale.FrameToUnits(frame), (IntRect{at, at, at + 16, at + 16})) << factor;
        }
    }
    // A frame of pixels that ends inside a unit takes that unit in.
    EXPECT_EQ(Scale::FromFactor(2).FrameToUnits(IntRect{0, 0, 16, 16}), (IntRect{0, 0, 8, 8}));
}

TEST(ScaledPainter, CrispShapesCoverTheirUnitsPixelsAtEveryScale)
{
    struct Case {
        const char* name;
        Scene scene;
    };
    const Case cases[] = {
        {"rectangle",
         [](Painter& p) {
             p.FillRect(FRect{3, 4, 19, 9});
         }},
        {"fractional rectangle",
         [](Painter& p) {
             p.FillRect(FRect{2.4f, 3.5f, 10.6f, 8.49f});
         }},
        {"outline",
         [](Painter& p) {
             p.StrokeRect(FRect{5, 5, 30, 20});
         }},
        {"wide outline",
         [](Painter& p) {
             p.SetPenSize(3);
             p.StrokeRect(FRect{5, 5, 30, 20});
         }},
        {"lines",
         [](Painter& p) {
             p.StrokeLine(FPoint{2, 30}, FPoint{35, 30});
             p.StrokeLine(FPoint{36, 2}, FPoint{36, 38});
             p.StrokeLine(FPoint{20, 1}, FPoint{20, 1});
         }},
        {"origin",
         [](Painter& p) {
             p.SetOrigin(7, 3);
             p.FillRect(FRect{0, 0, 4, 4});
             p.StrokeLine(FPoint{0, 10}, FPoint{9, 10});
         }},
        {"pattern",
         [](Painter& p) {
             p.FillRect(FRect{1, 1, 33, 17}, B_MIXED_COLORS);
         }},
    };
    for (const Case& c : cases) {
        OwnedPixels base = render(c.scene, Scale());
        for (float factor : kFactors) {
            Scale scale = Scale::FromFactor(factor);
            OwnedPixels scaled = render(c.scene, scale);
            const PixelBuffer& b = scaled.Buffer();
            int32 wrong = 0;
            for (int32 y = 0; y < b.height; y++) {
                for (int32 x = 0; x < b.width; x++)
                    wrong += b.Pixel(x, y) != base.Buffer().Pixel(scale.UnitAt(x), scale.UnitAt(y));
            }
            EXPECT_EQ(wrong, 0) << c.name << " at " << factor << ": pixels off their units";
        }
    }
}

TEST(ScaledPainter, SmoothShapesKeepTheirPlaceAndInkAtEveryScale)
{
    struct Case {
        const char* name;
        Scene scene;
    };
    const Case cases[] = {
        {"ellipse",
         [](Painter& p) {
             p.FillEllipse(FRect{4, 6, 30, 24});
         }},
        {"ellipse outline",
         [](Painter& p) {
             p.StrokeEllipse(FRect{4, 6, 30, 24});
         }},
        {"round rectangle",
         [](Painter& p) {
             p.FillRoundRect(FRect{3, 3, 33, 21}, 6, 6);
         }},
        {"round outline",
         [](Painter& p) {
             p.StrokeRoundRect(FRect{3, 3, 33, 21}, 6, 6);
         }},
        {"triangle",
         [](Painter& p) {
             FPoint points[] = {{5, 30}, {20, 5}, {35, 30}};
             p.FillPolygon(points, 3);
         }},
        {"slanted line",
         [](Painter& p) {
             p.StrokeLine(FPoint{3, 35}, FPoint{36, 4});
         }},
        {"wide slanted line",
         [](Painter& p) {
             p.SetPenSize(4);
             p.StrokeLine(FPoint{3, 35}, FPoint{36, 4});
         }},
    };
    for (const Case& c : cases) {
        double baseInk = 0;
        IntRect baseBox = ink_bounds(render(c.scene, Scale()), &baseInk);
        ASSERT_TRUE(baseBox.IsValid()) << c.name;
        for (float factor : kFactors) {
            Scale scale = Scale::FromFactor(factor);
            double scaledInk = 0;
            IntRect box = scale.ToUnits(ink_bounds(render(c.scene, scale), &scaledInk));
            // The same units, give or take one at an anti-aliased edge.
            EXPECT_NEAR(box.left, baseBox.left, 1) << c.name << " at " << factor;
            EXPECT_NEAR(box.top, baseBox.top, 1) << c.name << " at " << factor;
            EXPECT_NEAR(box.right, baseBox.right, 1) << c.name << " at " << factor;
            EXPECT_NEAR(box.bottom, baseBox.bottom, 1) << c.name << " at " << factor;
            // As much ink per unit.
            EXPECT_NEAR(scaledInk / (factor * factor), baseInk, 0.12 * baseInk)
                << c.name << " at " << factor;
        }
    }
}

TEST(ScaledPainter, TextIsDrawnFromLargerGlyphsWhereTheUnitsPutIt)
{
    FontEngine& engine = FontEngine::Default();
    int32 face = engine.FindFace("DejaVu Sans", "Book");
    ASSERT_GE(face, 0);
    const char* text = "Nimbolo 21\xc2\xb0";
    int32 length = int32(strlen(text));
    float advance = 0;
    auto scene = [&](Painter& p) {
        p.SetTextStyle(TextStyle{face, 12});
        advance = p.DrawString(text, length, FPoint{4, 20});
    };
    OwnedPixels base = render(scene, Scale(), 100);
    float baseAdvance = advance;
    IntRect baseBox = ink_bounds(base);
    Scale scale = Scale::FromFactor(2);
    OwnedPixels scaled = render(scene, scale, 100);
    IntRect box = ink_bounds(scaled);
    // The layout is the units': the same advance, the same place.
    EXPECT_EQ(advance, baseAdvance);
    EXPECT_EQ(advance, engine.StringWidth(face, 12, text, length));
    EXPECT_EQ(box.bottom, scale.Edge(baseBox.bottom + 1) - 1) << "on the same baseline";
    EXPECT_NEAR(box.left, scale.Edge(baseBox.left), 2);
    EXPECT_NEAR(box.right, scale.Edge(baseBox.right + 1) - 1, 3);
    EXPECT_NEAR(box.top, scale.Edge(baseBox.top), 2);
    // Sharp, not the 1x text enlarged: within a good part of the 2 x 2
    // blocks under the ink the pixels differ, as the finer glyphs' edges
    // and stems fall between the units.
    int32 blocks = 0;
    int32 detailed = 0;
    const PixelBuffer& b = scaled.Buffer();
    for (int32 y = box.top & ~1; y + 1 < b.height && y <= box.bottom; y += 2) {
        for (int32 x = box.left & ~1; x + 1 < b.width && x <= box.right; x += 2) {
            uint32 a = b.Pixel(x, y);
            uint32 others[] = {b.Pixel(x + 1, y), b.Pixel(x, y + 1), b.Pixel(x + 1, y + 1)};
            bool inked = a != kWhite;
            bool differ = false;
            for (uint32 o : others) {
                inked = inked || o != kWhite;
                differ = differ || o != a;
            }
            blocks += inked;
            detailed += inked && differ;
        }
    }
    ASSERT_GT(blocks, 50);
    EXPECT_GT(detailed, blocks / 2) << detailed << " of " << blocks << " blocks show detail";
}

TEST(ScaledPainter, PicturesAreAveragedOrInterpolatedWhenSmooth)
{
    // 4 x 4: the left half opaque red, the right half transparent green.
    OwnedPixels picture(4, 4);
    for (int32 y = 0; y < 4; y++) {
        for (int32 x = 0; x < 4; x++)
            picture.Buffer().Row(y)[x] = x < 2 ? 0xffff0000 : 0x0000ff00;
    }
    struct Case {
        FRect dest;
        Sampling sampling;
        std::vector<uint32> row; // the first row of the destination
    };
    const Case cases[] = {
        // Smaller: areas averaged, the half-covered middle half opaque red,
        // no green from the transparent pixels.
        {FRect{0, 0, 2, 2}, Sampling::Smooth, {0xffff0000, 0x80ff0000, 0x00000000}},
        {FRect{0, 0, 2, 2}, Sampling::Nearest, {0xffff0000, 0xffff0000, 0x0000ff00}},
        // Larger: between the halves, red fading out (never green).
        {FRect{0, 0, 7, 7},
         Sampling::Smooth,
         {0xffff0000, 0xffff0000, 0xffff0000, 0xbfff0000, 0x40ff0000, 0, 0, 0}},
        {FRect{0, 0, 7, 7},
         Sampling::Nearest,
         {0xffff0000, 0xffff0000, 0xffff0000, 0xffff0000, 0x0000ff00, 0x0000ff00, 0x0000ff00,
          0x0000ff00}},
    };
    for (const Case& c : cases) {
        OwnedPixels target(8, 8);
        target.Fill(0x12345678);
        Painter painter(target.Buffer(), Region(target.Buffer().Bounds()));
        painter.DrawPixels(picture.Buffer(), true, FRect{0, 0, 3, 3}, c.dest, c.sampling);
        for (size_t x = 0; x < c.row.size(); x++)
            EXPECT_EQ(target.Buffer().Pixel(int32(x), 0), c.row[x])
                << (c.sampling == Sampling::Smooth ? "smooth " : "nearest ") << c.dest.right << ": "
                << x;
    }
}
