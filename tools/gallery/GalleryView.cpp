// SPDX-License-Identifier: GPL-3.0-or-later
#include "GalleryView.h"

#include <cmath>
#include <cstdio>

#include "interface/Window.h"

namespace
{

// Draws a fixed test page of text, drawing modes, alpha blending, bitmaps and shapes at hard-coded
// positions. Two pictures are prepared once in the constructor, a soft-edged disc written pixel by
// pixel and a small scene drawn through a child view, and Draw only copies them. The drawing
// helpers share the view's colours, font, pen and drawing mode, so a helper that changes the mode
// or pen size puts it back before the next one runs. A click is remembered and marked on the
// following redraw.
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kCaption = {60, 60, 60, 255};
constexpr rgb_color kOrange = {255, 128, 0, 128}; // half transparent
constexpr rgb_color kTeal = {0, 128, 128, 255};
constexpr rgb_color kBlue = {40, 80, 200, 255};
constexpr rgb_color kYellow = {255, 210, 0, 255};

// A disc whose alpha falls off towards its rim.
std::unique_ptr<BBitmap> make_disc(int32 size)
{
    // BRect edges are inclusive, so size 48 means 0 to 47.
    auto disc = std::make_unique<BBitmap>(BRect(0, 0, float(size - 1), float(size - 1)), B_RGBA32);
    auto* bits = static_cast<uint32*>(disc->Bits());
    float centre = float(size - 1) / 2;
    for (int32 y = 0; y < size; y++) {
        for (int32 x = 0; x < size; x++) {
            // Distance from the centre as a fraction of half the size: 0 in the middle, 1 at the
            // rim, about 1.38 in the corners of a 48-pixel disc.
            float d = std::hypot(float(x) - centre, float(y) - centre) / (float(size) / 2);
            // Opaque up to 0.6, then a straight ramp to zero at 1. At d = 0.8 the alpha is 0.2 /
            // 0.4, about half.
            float a = d >= 1 ? 0 : (d < 0.6f ? 1 : (1 - d) / 0.4f);
            uint32 alpha = uint32(a * 255 + 0.5f);
            // d stays below the square root of 2 even in the corners, so red never drops below 85
            // and the conversion to unsigned cannot wrap.
            uint32 red = uint32(255 - 120 * d);
            // Packs alpha, red, green and blue from the high byte down. The index takes a row to
            // be exactly size pixels, which holds for four-byte pixels without padding.
            bits[y * size + x] = alpha << 24 | red << 16 | 0x30 << 8 | 0x40;
        }
    }
    return disc;
}

// An off-screen picture drawn with a view of its own: the way the applet
// composes its icon.
std::unique_ptr<BBitmap> make_offscreen()
{
    // The last argument lets the bitmap accept child views, which the drawing below needs.
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 95, 63), B_RGB32, true);
    auto* view = new BView(bitmap->Bounds(), "offscreen", B_FOLLOW_ALL, 0);
    bitmap->AddChild(view);
    // The bitmap's views belong to its own off-screen window, which must be locked while they
    // draw.
    bitmap->Lock();
    view->SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    view->FillRect(view->Bounds());
    view->SetHighColor(kYellow);
    view->FillEllipse(BRect(6, 6, 37, 37));
    view->SetHighColor(200, 200, 210);
    view->FillRoundRect(BRect(20, 24, 60, 44), 10, 10);
    // Over mode draws the glyphs onto the shapes without filling in the low colour around them.
    view->SetDrawingMode(B_OP_OVER);
    view->SetHighColor(kBlack);
    BFont font(be_bold_font);
    font.SetSize(20);
    view->SetFont(&font);
    // Right-aligns the text 4 pixels from the last column, 95: a string 20 wide starts at 71.
    view->MovePenTo(95 - 4 - view->StringWidth("17\xc2\xb0"), 58);
    view->DrawString("17\xc2\xb0");
    // Waits for the drawing to be carried out, so the pixels are complete before the bitmap is
    // handed on.
    view->Sync();
    bitmap->Unlock();
    return bitmap;
}

} // namespace

GalleryView::GalleryView(BRect frame)
    : BView(frame, "gallery", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE)
    , fDisc(make_disc(48))
    , fOffscreen(make_offscreen())
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

GalleryView::~GalleryView() = default;

void GalleryView::AttachedToWindow()
{
    // Done here and not in the constructor because focus belongs to a window, which the view has
    // only once attached.
    MakeFocus(true);
}

// Leaves the caption colour and the plain font set, so callers choose their own colour again
// before drawing on.
void GalleryView::_Caption(const char* text, BPoint where)
{
    BFont small(be_plain_font);
    small.SetSize(10);
    SetFont(&small);
    SetHighColor(kCaption);
    DrawString(text, where);
    SetFont(be_plain_font);
}

// Light left and top edges with dark right and bottom ones make the frame look raised. The count
// given to BeginLineArray must cover the AddLine calls.
void GalleryView::_Bevel(BRect frame)
{
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    BeginLineArray(4);
    AddLine(frame.LeftBottom(), frame.LeftTop(), tint_color(panel, B_LIGHTEN_MAX_TINT));
    AddLine(frame.LeftTop(), frame.RightTop(), tint_color(panel, B_LIGHTEN_MAX_TINT));
    AddLine(frame.RightTop(), frame.RightBottom(), tint_color(panel, B_DARKEN_2_TINT));
    AddLine(frame.RightBottom(), frame.LeftBottom(), tint_color(panel, B_DARKEN_2_TINT));
    EndLineArray();
}

void GalleryView::_DrawText()
{
    _Bevel(BRect(8, 8, 231, 121));
    SetHighColor(kBlack);
    BFont font(be_plain_font);
    font.SetSize(10);
    SetFont(&font);
    DrawString("10 pt: Temperature: 21\xc2\xb0 C, wind NNW", BPoint(16, 26));
    SetFont(be_plain_font);
    DrawString("12 pt: Humidity: 62%, 1013 hPa", BPoint(16, 44));
    SetFont(be_bold_font);
    DrawString("12 pt bold: Nimbolo Info", BPoint(16, 62));
    // SetFont took the font's earlier values, so the new size counts only after the next SetFont.
    font.SetSize(32);
    SetFont(&font);
    DrawString("-12\xc2\xb0", BPoint(16, 104));
    BFont bold(be_bold_font);
    bold.SetSize(32);
    SetFont(&bold);
    DrawString("100\xc2\xb0", BPoint(110, 104));
    SetFont(be_plain_font);
    // The measured width, underlined: it matches the drawn text.
    float width = StringWidth("12 pt: Humidity: 62%, 1013 hPa");
    SetHighColor(kBlue);
    // The end point is inclusive, hence the -1: a width of 100 from 16 ends at 115.
    StrokeLine(BPoint(16, 48), BPoint(16 + width - 1, 48));
}

void GalleryView::_DrawModes()
{
    struct Mode {
        drawing_mode mode;
        const char* name;
    } modes[] = {
        {B_OP_COPY, "copy"}, {B_OP_OVER, "over"},    {B_OP_ERASE, "erase"}, {B_OP_INVERT, "invert"},
        {B_OP_ADD, "add"},   {B_OP_SUBTRACT, "sub"}, {B_OP_BLEND, "blend"}, {B_OP_MIN, "min"},
        {B_OP_MAX, "max"},   {B_OP_ALPHA, "alpha"},
    };
    float x = 10;
    for (const Mode& m : modes) {
        // Swatches are 32 pixels wide at steps of 40. The tenth starts at 370 and ends at 401.
        BRect swatch(x, 136, x + 31, 167);
        // Background: two stripes, dark and light.
        SetHighColor(kTeal);
        FillRect(BRect(swatch.left, swatch.top, swatch.right, swatch.top + 15));
        SetHighColor(230, 230, 230);
        FillRect(BRect(swatch.left, swatch.top + 16, swatch.right, swatch.bottom));
        // The same half-transparent orange disc and a checked square in
        // each mode; the low colour is blue.
        SetHighColor(kOrange);
        SetLowColor(kBlue);
        // Set after the stripes, so only the disc and the square are drawn in the tested mode.
        SetDrawingMode(m.mode);
        FillEllipse(swatch.InsetByCopy(4, 4));
        FillRect(BRect(swatch.left + 2, swatch.bottom - 7, swatch.left + 9, swatch.bottom - 2),
                 B_MIXED_COLORS);
        // Back to copy, or the caption and the next swatch's stripes would be drawn in this mode
        // too.
        SetDrawingMode(B_OP_COPY);
        SetLowColor(255, 255, 255);
        _Caption(m.name, BPoint(x, 180));
        x += 40;
    }
}

void GalleryView::_DrawAlpha()
{
    _Bevel(BRect(239, 8, 411, 121));
    SetHighColor(kTeal);
    FillRect(BRect(248, 16, 311, 79));
    // A checkerboard under the second copy shows the soft edge.
    for (int32 i = 0; i < 8; i++) {
        for (int32 j = 0; j < 8; j++) {
            SetHighColor((i + j) % 2 == 0 ? make_color(255, 255, 255) : make_color(160, 160, 160));
            FillRect(BRect(320 + 8 * float(i), 16 + 8 * float(j), 327 + 8 * float(i),
                           23 + 8 * float(j)));
        }
    }
    SetDrawingMode(B_OP_ALPHA);
    // Takes the alpha from the bitmap's pixels, not from the high colour. The 48-pixel disc sits 8
    // pixels inside each 64-pixel square.
    SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
    DrawBitmap(fDisc.get(), BPoint(256, 24));
    DrawBitmap(fDisc.get(), BPoint(328, 24));
    SetDrawingMode(B_OP_COPY);
    _Caption("an RGBA picture, B_OP_ALPHA", BPoint(248, 96));
    _Caption("over a colour and a checkerboard", BPoint(248, 110));
}

void GalleryView::_DrawBitmaps()
{
    // The whole picture, and a sub-rectangle of it (the sun) scaled up.
    DrawBitmap(fOffscreen.get(), BPoint(10, 196));
    // The source is the ellipse's rectangle in make_offscreen and must move with it. 32 pixels
    // become 64, a scale of two.
    DrawBitmap(fOffscreen.get(), BRect(6, 6, 37, 37), BRect(114, 196, 177, 259));
    _Caption("bitmap with a child view, and a part of it scaled", BPoint(10, 276));
}

void GalleryView::_DrawShapes()
{
    SetHighColor(kBlue);
    FillRoundRect(BRect(200, 196, 259, 225), 6, 6);
    StrokeRoundRect(BRect(200, 230, 259, 259), 6, 6);
    SetHighColor(200, 0, 0);
    FillTriangle(BPoint(270, 225), BPoint(300, 225), BPoint(285, 196));
    StrokeTriangle(BPoint(270, 259), BPoint(300, 259), BPoint(285, 230));
    SetHighColor(kBlack);
    StrokeEllipse(BRect(310, 196, 349, 225));
    SetPenSize(3);
    StrokeLine(BPoint(312, 240), BPoint(348, 258));
    // Pen size is view state: left at 3, it would thicken the outlines drawn next and on later
    // redraws.
    SetPenSize(1);
    StrokeRect(BRect(360, 196, 405, 259));
    InvertRect(BRect(366, 202, 399, 253));
    // The click starts at (-1, -1), which means no click yet.
    if (fLastClick.x >= 0) {
        SetHighColor(200, 0, 0);
        StrokeEllipse(fLastClick, 4, 4);
    }
}

// Ignores the update rectangle and draws the whole page.
void GalleryView::Draw(BRect)
{
    _DrawText();
    _DrawAlpha();
    _DrawModes();
    _DrawBitmaps();
    _DrawShapes();
}

void GalleryView::MouseDown(BPoint where)
{
    // Marks the click, to check input by eye.
    fLastClick = where;
    // Redraws the whole view, so the previous mark is erased as well.
    Invalidate();
}
