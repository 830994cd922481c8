// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmaps (memory, archives, imports) and fonts, without a window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/Message.h"
#include "interface/Bitmap.h"
#include "interface/Font.h"
#include "interface/InterfaceDefs.h"
#include "interface/View.h"

// Exercises bitmaps, fonts and panel colours by calling them directly and comparing bytes, sizes
// and status codes with fixed expectations. The bitmap tests read pixels straight from Bits() as
// 32-bit words, so they depend on the row length and byte order the first tests pin down. Archives
// go from Archive through the flattened bytes to Instantiate, and damaged copies must fail there.
// The drawing test needs the bitmap locked while its view draws. It expects the same panel grey
// that the last test checks as 216.
TEST(Bitmap, BoundsIncludeBothEdges)
{
    // Right and bottom are the last pixels inside, so 0 to 16 is 17 pixels: 17 * 4 = 68 bytes a
    // row, 1156 in all.
    BBitmap bitmap(BRect(0, 0, 16, 16), B_RGBA32);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    EXPECT_EQ(bitmap.BytesPerRow(), 17 * 4);
    EXPECT_EQ(bitmap.BitsLength(), 17 * 17 * 4);
    EXPECT_EQ(static_cast<const uint32*>(bitmap.Bits())[0], 0u); // transparent black

    struct Case {
        BRect bounds;
        color_space space;
        int32 bytesPerRow;
    } bad[] = {
        {BRect(0, 0, -1, 5), B_RGB32, B_ANY_BYTES_PER_ROW},     // invalid rectangle
        {BRect(0, 0, 99999, 10), B_RGB32, B_ANY_BYTES_PER_ROW}, // far too large
        {BRect(0, 0, 9, 9), B_CMAP8, B_ANY_BYTES_PER_ROW},      // no drawing in 8 bits
        {BRect(0, 0, 9, 9), B_RGB32, 36},                       // rows shorter than a row
        {BRect(0, 0, 9, 9), B_RGB32, 42},                       // not whole pixels
    };
    for (const Case& c : bad) {
        BBitmap b(c.bounds, 0, c.space, c.bytesPerRow);
        EXPECT_EQ(b.InitCheck(), B_BAD_VALUE) << c.bounds.right << " " << c.space;
        // A refused bitmap has no buffer, so callers must check InitCheck() before they touch
        // Bits().
        EXPECT_EQ(b.Bits(), nullptr);
    }
}

TEST(Bitmap, ArchiveRoundTripKeepsEveryPixel)
{
    BBitmap original(BRect(0, 0, 47, 47), B_RGBA32);
    auto* bits = static_cast<uint32*>(original.Bits());
    // The multiplier is odd, so all 2304 products differ modulo 2^32; a pixel that is moved,
    // repeated or loses its alpha shows up in the memcmp below.
    for (int32 i = 0; i < 48 * 48; i++)
        bits[i] = uint32(i) * 2654435761u; // every byte value turns up
    BMessage archive;
    ASSERT_EQ(original.Archive(&archive), B_OK);
    EXPECT_TRUE(validate_instantiation(&archive, "BBitmap"));

    // Through the flattened form, as resources store it.
    ssize_t size = archive.FlattenedSize();
    std::unique_ptr<char[]> flat(new char[size_t(size)]);
    ASSERT_EQ(archive.Flatten(flat.get(), size), B_OK);
    BMessage restored;
    ASSERT_EQ(restored.Unflatten(flat.get(), size), B_OK);

    std::unique_ptr<BArchivable> object(BBitmap::Instantiate(&restored));
    // The cast only borrows the pointer; object still owns the bitmap and deletes it.
    auto* copy = dynamic_cast<BBitmap*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Bounds(), original.Bounds());
    EXPECT_EQ(copy->ColorSpace(), B_RGBA32);
    // Must stop the test on a mismatch, since the memcmp reads original's length from both
    // buffers.
    ASSERT_EQ(copy->BitsLength(), original.BitsLength());
    EXPECT_EQ(memcmp(copy->Bits(), original.Bits(), size_t(original.BitsLength())), 0);
}

TEST(Bitmap, DamagedArchivesAreRefused)
{
    // The intact archive holds 16 rows of 64 bytes, 1024 in all. Against that, 100 bytes are too
    // few, a 32 by 32 frame needs 4096, and a row of 8 bytes holds just two pixels.
    BBitmap original(BRect(0, 0, 15, 15), B_RGB32);
    BMessage good;
    ASSERT_EQ(original.Archive(&good), B_OK);
    struct Case {
        const char* name;
        void (*damage)(BMessage*);
    } cases[] = {
        {"no frame", [](BMessage* m) { m->RemoveName("_frame"); }},
        {"no pixels", [](BMessage* m) { m->RemoveName("_data"); }},
        {"pixels cut short",
         [](BMessage* m) {
             char few[100] = {};
             m->ReplaceData("_data", B_RAW_TYPE, few, sizeof(few));
         }},
        {"frame larger than the pixels",
         [](BMessage* m) { m->ReplaceRect("_frame", BRect(0, 0, 31, 31)); }},
        {"row length too short", [](BMessage* m) { m->ReplaceInt32("_rowbytes", 8); }},
        {"unknown colour space", [](BMessage* m) { m->ReplaceInt32("_cspace", 0x7777); }},
        {"absurd frame", [](BMessage* m) { m->ReplaceRect("_frame", BRect(0, 0, 1e9f, 1e9f)); }},
        {"another class",
         [](BMessage* m) {
             // The old name goes first because AddString would append a second value and leave
             // "BBitmap" at index 0.
             m->RemoveName("class");
             m->AddString("class", "BView");
         }},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so faults do not add up and every refusal has one cause.
        BMessage archive(good);
        c.damage(&archive);
        std::unique_ptr<BArchivable> object(BBitmap::Instantiate(&archive));
        EXPECT_EQ(object, nullptr) << c.name;
        BBitmap direct(&archive);
        // The class name matters to Instantiate; for the constructor called directly, this case
        // makes no claim about the result.
        if (strcmp(c.name, "another class") != 0) {
            EXPECT_EQ(direct.InitCheck(), B_BAD_VALUE) << c.name;
        }
    }
}

TEST(Bitmap, ImportBitsConvertsAndStaysInside)
{
    BBitmap bitmap(BRect(0, 0, 3, 1), B_RGBA32);
    const uint8 rgb24[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // The target is 4 by 2 pixels and a source row is 12 bytes, so 18 bytes fill the first row and
    // two pixels of the second. Bytes 1, 2, 3 become 0xff030201: the first byte lands lowest and
    // alpha is set to opaque.
    ASSERT_EQ(bitmap.ImportBits(rgb24, sizeof(rgb24), 12, 0, B_RGB24), B_OK);
    auto* bits = static_cast<const uint32*>(bitmap.Bits());
    EXPECT_EQ(bits[0], 0xff030201u);
    EXPECT_EQ(bits[3], 0xff0c0b0au);
    EXPECT_EQ(bits[4], 0xff0f0e0du); // second row
    EXPECT_EQ(bits[6], 0u);          // the source ended
    const uint8 gray[] = {0x80};
    // The offset counts bytes in the bitmap: 4 * 4 = 16 is the start of pixel 4, the second row.
    // An offset of 1 << 20 lies far beyond the 32-byte buffer and is refused.
    ASSERT_EQ(bitmap.ImportBits(gray, 1, 1, 4 * 4, B_GRAY8), B_OK);
    EXPECT_EQ(bits[4], 0xff808080u);
    EXPECT_EQ(bitmap.ImportBits(gray, 1, 1, 1 << 20, B_GRAY8), B_BAD_VALUE);
    EXPECT_EQ(bitmap.ImportBits(gray, 1, 1, 0, B_CMAP8), B_BAD_VALUE);
}

TEST(Bitmap, ViewsDrawIntoItsPixels)
{
    // The last argument lets the bitmap take child views, which then draw into its memory.
    BBitmap bitmap(BRect(0, 0, 16, 16), B_RGB32, true);
    auto* view = new BView(bitmap.Bounds(), "imageView", B_FOLLOW_ALL, 0);
    bitmap.AddChild(view);
    EXPECT_EQ(bitmap.FindView("imageView"), view);
    ASSERT_TRUE(bitmap.Lock());
    view->SetDrawingMode(B_OP_OVER);
    view->SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    view->FillRect(view->Bounds());
    view->SetHighColor(0, 0, 0);
    BFont font;
    view->GetFont(&font);
    font.SetSize(10);
    // The mask applies the size alone and leaves the view's other font settings as they were.
    view->SetFont(&font, B_FONT_SIZE);
    // Starts the text so that its advance ends at x = 16, with the baseline at y = 11. The two
    // escaped bytes are the degree sign in UTF-8.
    view->MovePenTo(BPoint(16 - view->StringWidth("99\xc2\xb0"), 11));
    view->DrawString("99\xc2\xb0");
    // Waits until the queued drawing has reached the pixels; without it the reads below could come
    // too early.
    view->Sync();
    bitmap.Unlock();
    auto* bits = static_cast<const uint32*>(bitmap.Bits());
    EXPECT_EQ(bits[0], 0xffd8d8d8u);
    int32 dark = 0;
    // The background's low byte is 0xd8, so a value under 0x80 can only come from the black text;
    // paler edge pixels are not counted.
    for (int32 i = 0; i < 17 * 17; i++)
        dark += (bits[i] & 0xff) < 0x80 ? 1 : 0;
    EXPECT_GT(dark, 15) << "the text left no ink";
    // Row 16 is the bitmap's last, five below the baseline, and must still be plain background.
    for (int32 x = 0; x < 17; x++)
        EXPECT_EQ(bits[16 * 17 + x], 0xffd8d8d8u) << "ink below the descender-free digits";
}

TEST(Font, SystemFontsAndSizes)
{
    font_family family;
    font_style style;
    be_plain_font->GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Sans");
    EXPECT_EQ(be_plain_font->Size(), 12);
    EXPECT_TRUE(be_bold_font->Face() & B_BOLD_FACE);
    EXPECT_GT(be_bold_font->StringWidth("Temperature:"),
              be_plain_font->StringWidth("Temperature:"));

    BFont font(be_plain_font);
    font.SetSize(32);
    // Widths need not scale exactly with the size, hence the tolerance of 6 around 32 / 12 of the
    // plain width.
    EXPECT_NEAR(font.StringWidth("100\xc2\xb0"),
                32.0f / 12 * be_plain_font->StringWidth("100\xc2\xb0"), 6);
    font_height height;
    font.GetHeight(&height);
    EXPECT_GT(height.ascent, 25);
    EXPECT_GT(height.descent, 5);
    // Sizes below the minimum are raised to 1, not rejected.
    font.SetSize(-3);
    EXPECT_EQ(font.Size(), 1);

    EXPECT_EQ(font.SetFamilyAndStyle("No Such Family Anywhere", "Book"), B_NAME_NOT_FOUND);
    font.GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Sans") << "a failed change keeps the font";
    EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans Mono", "Book"), B_OK);
    EXPECT_EQ(font.StringWidth("iiii"), font.StringWidth("WWWW")); // monospaced
}

TEST(InterfaceDefs, PanelColourAndTints)
{
    EXPECT_EQ(ui_color(B_PANEL_BACKGROUND_COLOR), make_color(216, 216, 216));
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    EXPECT_EQ(tint_color(panel, B_NO_TINT), panel);
    EXPECT_EQ(tint_color(panel, B_LIGHTEN_MAX_TINT), make_color(255, 255, 255));
    EXPECT_EQ(tint_color(panel, B_DARKEN_MAX_TINT), make_color(0, 0, 0));
    // The panel is grey, so the red channel is enough to show which way a tint goes.
    EXPECT_LT(tint_color(panel, B_DARKEN_1_TINT).red, panel.red);
    EXPECT_GT(tint_color(panel, B_LIGHTEN_1_TINT).red, panel.red);
}
