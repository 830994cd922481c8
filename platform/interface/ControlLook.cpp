// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>

#include "interface/View.h"

namespace BPrivate::look
{

namespace
{

// Keeps the view's colour and mode around a piece of drawing.
class Keep
{
public:
    // Takes the state when built and puts it back when the scope ends, so a drawing function can
    // change colour and mode without restoring them at each return. The view must outlive the
    // object.
    explicit Keep(BView* view)
        : fView(view)
        , fHigh(view->HighColor())
        , fMode(view->DrawingMode())
    {
    }
    ~Keep()
    {
        fView->SetHighColor(fHigh);
        fView->SetDrawingMode(fMode);
    }
    // A copy would restore the same view a second time, perhaps over later changes.
    Keep(const Keep&) = delete;
    Keep& operator=(const Keep&) = delete;

private:
    BView* fView;
    rgb_color fHigh;
    drawing_mode fMode;
};

} // namespace

rgb_color panel()
{
    return ui_color(B_PANEL_BACKGROUND_COLOR);
}

rgb_color shine()
{
    return ui_color(B_SHINE_COLOR);
}

rgb_color shadow()
{
    return tint_color(panel(), B_DARKEN_2_TINT);
}

rgb_color dark_shadow()
{
    return tint_color(panel(), B_DARKEN_4_TINT);
}

rgb_color face()
{
    return tint_color(panel(), B_LIGHTEN_1_TINT);
}

rgb_color pressed_face()
{
    return tint_color(panel(), B_DARKEN_1_TINT);
}

rgb_color trough()
{
    return tint_color(panel(), B_DARKEN_1_TINT);
}

rgb_color text(bool enabled)
{
    rgb_color color = ui_color(B_CONTROL_TEXT_COLOR);
    // Disabled text is a tint of the panel colour, not of the text colour, so it stays close to
    // the background whatever text colour is set.
    return enabled ? color : tint_color(panel(), B_DISABLED_LABEL_TINT);
}

rgb_color focus()
{
    return ui_color(B_KEYBOARD_NAVIGATION_COLOR);
}

rgb_color selection()
{
    return tint_color(ui_color(B_DOCUMENT_BACKGROUND_COLOR), B_HIGHLIGHT_BACKGROUND_TINT);
}

void edge(BView* view, BRect r, rgb_color topLeft, rgb_color bottomRight)
{
    // Each corner pixel is drawn once. The left line covers both left corners and the top line the
    // top right one, so the bottom left and top right corners take the topLeft colour. A line
    // array carries a colour per line and leaves the view's high colour alone, so no Keep is
    // needed.
    view->BeginLineArray(4);
    view->AddLine(BPoint(r.left, r.bottom), BPoint(r.left, r.top), topLeft);
    view->AddLine(BPoint(r.left + 1, r.top), BPoint(r.right, r.top), topLeft);
    view->AddLine(BPoint(r.right, r.top + 1), BPoint(r.right, r.bottom), bottomRight);
    view->AddLine(BPoint(r.right - 1, r.bottom), BPoint(r.left + 1, r.bottom), bottomRight);
    view->EndLineArray();
}

void bevel(BView* view, BRect rect, Bevel kind)
{
    if (kind == Bevel::Raised)
        edge(view, rect, shine(), shadow());
    else
        edge(view, rect, shadow(), shine());
}

void outline(BView* view, BRect r, rgb_color color)
{
    // Every line stops one pixel short of the corners, so what lay under the four corner pixels
    // shows through.
    view->BeginLineArray(4);
    view->AddLine(BPoint(r.left + 1, r.top), BPoint(r.right - 1, r.top), color);
    view->AddLine(BPoint(r.left + 1, r.bottom), BPoint(r.right - 1, r.bottom), color);
    view->AddLine(BPoint(r.left, r.top + 1), BPoint(r.left, r.bottom - 1), color);
    view->AddLine(BPoint(r.right, r.top + 1), BPoint(r.right, r.bottom - 1), color);
    view->EndLineArray();
}

void raised_box(BView* view, BRect rect, rgb_color faceColor, bool enabled)
{
    Keep keep(view);
    view->SetDrawingMode(B_OP_COPY);
    outline(view, rect, enabled ? dark_shadow() : shadow());
    rect.InsetBy(1, 1);
    edge(view, rect, shine(), enabled ? shadow() : tint_color(panel(), B_DARKEN_1_TINT));
    rect.InsetBy(1, 1);
    // Two insets take 4 off each dimension, so a rect with Width() or Height() below 4 has no face
    // left to fill.
    if (rect.IsValid()) {
        view->SetHighColor(faceColor);
        view->FillRect(rect);
    }
}

float line_height(const BView* view)
{
    font_height height;
    view->GetFontHeight(&height);
    return std::ceil(height.ascent + height.descent + height.leading);
}

float baseline(const BFont& font, BRect rect)
{
    font_height height;
    font.GetHeight(&height);
    // Centre the capitals and the descent together: it reads as centred
    // for labels with and without descenders.
    float cap = std::round(height.ascent * 0.72f);
    float rows = rect.Height() + 1;
    // For 23 rows, an ascent of 11 and a descent of 3, cap is 8 and (23 - 8 - 3) / 2 = 6 rows stay
    // free above the capitals. 6 + 8 - 0.5 is 13.5, floored to row 13: the capitals fill rows 6 to
    // 13 and the descent 14 to 16, with 6 rows free below.
    return std::floor(rect.top + (rows - cap - std::round(height.descent)) / 2 + cap - 0.5f);
}

float baseline(const BView* view, BRect rect)
{
    BFont font;
    view->GetFont(&font);
    return baseline(font, rect);
}

void label(BView* view, const char* text, BPoint where, bool enabled)
{
    if (text == nullptr || text[0] == '\0')
        return;
    Keep keep(view);
    // The look:: prefix is needed because the parameter text hides the function of that name.
    view->SetHighColor(look::text(enabled));
    // B_OP_OVER draws the glyphs and leaves the background between them as it is, so a label can
    // stand on any face.
    view->SetDrawingMode(B_OP_OVER);
    view->DrawString(text, where);
}

void focus_underline(BView* view, BPoint where, float width)
{
    if (width <= 0)
        return;
    Keep keep(view);
    view->SetDrawingMode(B_OP_COPY);
    view->SetHighColor(focus());
    float y = where.y + 2;
    // Both end points are drawn, hence the - 1: a width of 30.2 gives 31 pixels, from where.x to
    // where.x + 30.
    view->StrokeLine(BPoint(where.x, y), BPoint(where.x + std::ceil(width) - 1, y));
}

void focus_frame(BView* view, BRect rect)
{
    Keep keep(view);
    view->SetDrawingMode(B_OP_COPY);
    view->SetHighColor(focus());
    view->StrokeRect(rect);
}

void arrow(BView* view, BRect rect, Arrow direction, rgb_color color)
{
    Keep keep(view);
    view->SetDrawingMode(B_OP_COPY);
    view->SetHighColor(color);
    // A triangle of half-height h: 2h - 1 pixels along its base.
    float size = std::min(rect.Width(), rect.Height()) + 1;
    // A 12-pixel rect gives h = floor(13 / 3) = 4, a triangle 7 pixels along its base and 4 deep.
    // The minimum of 2 keeps a visible 3-pixel base in tiny rects.
    float h = std::max(2.0f, std::floor((size + 1) / 3));
    float cx = std::floor((rect.left + rect.right) / 2);
    float cy = std::floor((rect.top + rect.bottom) / 2);
    BPoint a, b, c;
    switch (direction) {
    case Arrow::Up:
        // cy becomes the triangle's top row. With h = 4 in rows 0 to 11, cy starts at 5 and moves
        // to 3, so the arrow fills rows 3 to 6.
        cy -= std::floor(h / 2);
        a = BPoint(cx, cy);
        b = BPoint(cx - h + 1, cy + h - 1);
        c = BPoint(cx + h - 1, cy + h - 1);
        break;
    case Arrow::Down:
        // Here the base is on top and the shift rounds the other way for an even h: with the same
        // numbers cy moves to 4 and the arrow fills rows 4 to 7, the mirror image of Up within the
        // rect.
        cy -= std::floor((h - 1) / 2);
        a = BPoint(cx - h + 1, cy);
        b = BPoint(cx + h - 1, cy);
        c = BPoint(cx, cy + h - 1);
        break;
    case Arrow::Left:
        // Left and Right repeat the sums of Up and Down with x and y exchanged.
        cx -= std::floor(h / 2);
        a = BPoint(cx, cy);
        b = BPoint(cx + h - 1, cy - h + 1);
        c = BPoint(cx + h - 1, cy + h - 1);
        break;
    case Arrow::Right:
        cx -= std::floor((h - 1) / 2);
        a = BPoint(cx, cy - h + 1);
        b = BPoint(cx + h - 1, cy);
        c = BPoint(cx, cy + h - 1);
        break;
    }
    view->FillTriangle(a, b, c);
}

} // namespace BPrivate::look
