// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/AlertIcons.h"

#include <cmath>

#include "interface/View.h"

namespace BPrivate
{

namespace
{

// The pictures are drawn at four times their size and averaged down, which
// smooths every edge, the straight ones of the triangle included.
constexpr int32 kScale = 4;
// 32 grid units at four samples each make 128 pixels, so every final pixel is the mean of a 4 × 4
// block.
constexpr int32 kLarge = kAlertIconSize * kScale;

// Coordinates of the 32-pixel grid, scaled onto the large picture.
BRect grid(float left, float top, float right, float bottom)
{
    // A BRect's right and bottom edges include their last pixel, hence the -1: grid(1, 1, 31, 31)
    // becomes 4, 4, 123, 123, which is 120 pixels or 30 units.
    return BRect(left * kScale, top * kScale, right * kScale - 1, bottom * kScale - 1);
}

BPoint grid(float x, float y)
{
    return BPoint(x * kScale, y * kScale);
}

// A triangle shrunk towards its incentre by `inset` pixels on every side.
void inset_triangle(const BPoint in[3], float inset, BPoint out[3])
{
    // a, b and c are the sides opposite corners 0, 1 and 2. Weighting each corner by its opposite
    // side gives the incentre, the one point equally far from all three sides.
    float a = std::hypot(in[1].x - in[2].x, in[1].y - in[2].y);
    float b = std::hypot(in[0].x - in[2].x, in[0].y - in[2].y);
    float c = std::hypot(in[0].x - in[1].x, in[0].y - in[1].y);
    float perimeter = a + b + c;
    BPoint centre((a * in[0].x + b * in[1].x + c * in[2].x) / perimeter,
                  (a * in[0].y + b * in[1].y + c * in[2].y) / perimeter);
    float s = perimeter / 2;
    // Heron's formula divided by s. Scaling about the incentre moves all sides inwards equally, so
    // the factor is the ratio of new to old inradius. The warning triangle has an inradius of
    // about 35.9; an inset of 4 gives about 0.89. The inset must stay below the inradius, or the
    // triangle flips over.
    float inradius = std::sqrt((s - a) * (s - b) * (s - c) / s);
    float factor = (inradius - inset) / inradius;
    for (int i = 0; i < 3; i++)
        out[i] = BPoint(centre.x + (in[i].x - centre.x) * factor,
                        centre.y + (in[i].y - centre.y) * factor);
}

// An exclamation mark centred on x, from `top` to `bottom` of the grid.
void exclamation(BView* view, float x, float top, float bottom, rgb_color color)
{
    view->SetHighColor(color);
    float dot = 3.2f;
    // The bar stops 1.6 units above the dot. For the warning sign (9.5 to 26) it spans 9.5 to 21.2
    // and the dot 22.8 to 26.
    view->FillRoundRect(grid(x - 1.6f, top, x + 1.6f, bottom - dot - 1.6f), 1.6f * kScale,
                        1.2f * kScale);
    view->FillEllipse(grid(x - dot / 2, bottom - dot, x + dot / 2, bottom));
}

void draw_info(BView* view)
{
    view->SetHighColor(38, 76, 150);
    view->FillEllipse(grid(1, 1, 31, 31));
    view->SetHighColor(82, 134, 214);
    view->FillEllipse(grid(2, 2, 30, 30));
    view->SetHighColor(128, 172, 236); // light from the top left
    view->FillEllipse(grid(5, 3, 25, 17));
    view->SetHighColor(82, 134, 214);
    // Painting the body colour again, lower down, covers most of the pale ellipse and leaves a
    // crescent of light at the top; the order of these fills matters.
    view->FillEllipse(grid(4, 7, 28, 29));
    view->SetHighColor(255, 255, 255);
    view->FillEllipse(grid(14, 6, 18, 10));
    view->FillRoundRect(grid(14.2f, 12.5f, 17.8f, 26), 1.5f * kScale, 1.5f * kScale);
    view->FillRect(grid(12.5f, 12.5f, 17.8f, 14.3f));
    view->FillRect(grid(12.5f, 24.2f, 19.5f, 26));
}

void draw_warning(BView* view)
{
    BPoint outer[3] = {grid(16, 1), grid(31, 29), grid(1, 29)};
    BPoint inner[3];
    view->SetHighColor(140, 96, 0);
    view->FillTriangle(outer[0], outer[1], outer[2]);
    // The corners are already in large-picture pixels, so the one-unit border has to be scaled as
    // well.
    inset_triangle(outer, 1.0f * kScale, inner);
    view->SetHighColor(255, 203, 0);
    view->FillTriangle(inner[0], inner[1], inner[2]);
    exclamation(view, 16, 9.5f, 26, make_color(0, 0, 0));
}

void draw_stop(BView* view)
{
    view->SetHighColor(120, 10, 10);
    view->FillEllipse(grid(1, 1, 31, 31));
    view->SetHighColor(214, 40, 40);
    view->FillEllipse(grid(2, 2, 30, 30));
    exclamation(view, 16, 6.5f, 25.5f, make_color(255, 255, 255));
}

void draw_idea(BView* view)
{
    view->SetHighColor(150, 110, 0);
    view->FillEllipse(grid(6, 1, 26, 21));
    view->SetHighColor(255, 226, 90);
    view->FillEllipse(grid(7, 2, 25, 20));
    view->SetHighColor(255, 246, 190);
    view->FillEllipse(grid(10, 4, 17, 11));
    view->SetHighColor(110, 110, 110);
    view->FillRoundRect(grid(11, 21, 21, 30), 2.0f * kScale, 2.0f * kScale);
    view->SetHighColor(180, 180, 180);
    view->FillRect(grid(12, 23, 20, 24));
    view->FillRect(grid(12, 26, 20, 27));
}

// Averages each kScale × kScale block, weighting the colours by alpha.
void shrink(const BBitmap& large, BBitmap* small)
{
    // Bits are addressed as 32-bit words, so the row lengths in bytes are divided by 4 to step
    // from row to row.
    const auto* from = static_cast<const uint32*>(large.Bits());
    auto* to = static_cast<uint32*>(small->Bits());
    int32 fromRow = large.BytesPerRow() / 4;
    int32 toRow = small->BytesPerRow() / 4;
    for (int32 y = 0; y < kAlertIconSize; y++) {
        for (int32 x = 0; x < kAlertIconSize; x++) {
            uint32 a = 0, r = 0, g = 0, b = 0;
            for (int32 dy = 0; dy < kScale; dy++) {
                for (int32 dx = 0; dx < kScale; dx++) {
                    uint32 p = from[(y * kScale + dy) * fromRow + x * kScale + dx];
                    uint32 alpha = p >> 24;
                    a += alpha;
                    // Without the weight, transparent samples, stored as black, would darken the
                    // edges. The largest sum, 16 × 255 × 255 = 1040400, fits a uint32 easily.
                    r += ((p >> 16) & 0xff) * alpha;
                    g += ((p >> 8) & 0xff) * alpha;
                    b += (p & 0xff) * alpha;
                }
            }
            uint32 pixel = 0;
            // An empty block stays 0 and avoids a division by zero. With 4 opaque white samples
            // and 12 clear ones, a is 1020: alpha becomes 63 while each colour stays 255. Adding a
            // / 2 rounds the colours; alpha is cut down.
            if (a > 0) {
                pixel = (a / (kScale * kScale)) << 24 | ((r + a / 2) / a) << 16 |
                        ((g + a / 2) / a) << 8 | ((b + a / 2) / a);
            }
            to[y * toRow + x] = pixel;
        }
    }
}

} // namespace

std::unique_ptr<BBitmap> make_alert_icon(alert_type type)
{
    void (*draw)(BView*) = nullptr;
    switch (type) {
    case B_INFO_ALERT:
        draw = draw_info;
        break;
    case B_IDEA_ALERT:
        draw = draw_idea;
        break;
    case B_WARNING_ALERT:
        draw = draw_warning;
        break;
    case B_STOP_ALERT:
        draw = draw_stop;
        break;
    case B_EMPTY_ALERT:
        return nullptr;
    }
    // Reached with a null pointer when the value is none of the enumerators.
    if (draw == nullptr)
        return nullptr;

    // The bitmap must accept views, or AddChild would ignore the view. Its pixels start as
    // transparent black, so whatever the picture leaves undrawn stays clear.
    BBitmap large(BRect(0, 0, kLarge - 1, kLarge - 1), B_RGBA32, true);
    auto* view = new BView(large.Bounds(), "icon", B_FOLLOW_NONE, 0);
    large.AddChild(view);
    large.Lock();
    // Opaque colours composed with the destination's alpha: the edges keep
    // their coverage as alpha.
    view->SetDrawingMode(B_OP_ALPHA);
    view->SetBlendingMode(B_CONSTANT_ALPHA, B_ALPHA_COMPOSITE);
    draw(view);
    // Drawing has to be complete before the lock is given up and shrink reads the pixels.
    view->Sync();
    large.Unlock();

    float edge = kAlertIconSize - 1;
    auto icon = std::make_unique<BBitmap>(BRect(0, 0, edge, edge), B_RGBA32);
    shrink(large, icon.get());
    return icon;
}

} // namespace BPrivate
