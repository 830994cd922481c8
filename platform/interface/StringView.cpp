// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/StringView.h"

#include <cmath>

#include "interface/ControlLook.h"

namespace look = BPrivate::look;

// A null text is stored as an empty string, so Text() returns a valid pointer in either case.
BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fText(text != nullptr ? text : "")
{
    SetViewColor(look::panel());
    SetLowColor(look::panel());
    SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
}

BStringView::~BStringView() = default;

void BStringView::AttachedToWindow()
{
    // Without a parent the panel colour is used. A transparent parent has no colour to take over,
    // so the colours set in the constructor stay.
    rgb_color color = Parent() != nullptr ? Parent()->ViewColor() : look::panel();
    if (color != B_TRANSPARENT_COLOR) {
        SetViewColor(color);
        SetLowColor(color);
    }
}

void BStringView::Draw(BRect)
{
    if (fText.empty())
        return;
    BRect bounds = Bounds();
    float x = bounds.left;
    if (fAlignment != B_ALIGN_LEFT) {
        // Width() is one less than the pixels covered, hence the + 1. With bounds 0 to 99 and a
        // text 40 wide, 60 is free: right aligned text starts at 60, centred text at 30. A text
        // wider than the view makes this negative and starts left of the bounds, so right
        // alignment keeps the end of the text visible.
        float free = bounds.Width() + 1 - StringWidth(fText.c_str());
        x += std::floor(fAlignment == B_ALIGN_RIGHT ? free : free / 2);
    }
    drawing_mode mode = DrawingMode();
    SetDrawingMode(B_OP_OVER);
    DrawString(fText.c_str(), BPoint(x, look::baseline(this, bounds)));
    SetDrawingMode(mode);
}

void BStringView::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr)
        *width = std::ceil(StringWidth(fText.c_str()));
    if (height != nullptr)
        *height = look::line_height(this) - 1;
}

void BStringView::SetText(const char* text)
{
    // Null and "" compare as the same text, so going from one to the other neither redraws nor
    // notifies.
    std::string value = text != nullptr ? text : "";
    if (value == fText)
        return;
    fText = std::move(value);
    Invalidate();
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Text);
}

void BStringView::SetAlignment(alignment flag)
{
    if (flag == fAlignment)
        return;
    fAlignment = flag;
    Invalidate();
}
