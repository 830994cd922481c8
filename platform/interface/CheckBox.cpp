// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/CheckBox.h"

#include <algorithm>
#include <cmath>

#include "interface/ControlLook.h"

namespace look = BPrivate::look;

namespace
{
// The box is 12 pixels square where the control is tall enough.
constexpr float kBoxSize = 12;
constexpr float kLabelGap = 6;
} // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox() = default;

BRect BCheckBox::_BoxFrame() const
{
    BRect bounds = Bounds();
    // Height() + 1 is the number of pixel rows. A control of 20 rows gets the full 12-pixel box
    // with its top at row 4, one of 10 rows a 10-pixel box. Below 8 rows the box stays at 8 and
    // reaches past the control.
    float size = std::clamp(bounds.Height() + 1, 8.0f, kBoxSize);
    float top = std::floor(bounds.top + (bounds.Height() + 1 - size) / 2);
    return BRect(bounds.left, top, bounds.left + size - 1, top + size - 1);
}

void BCheckBox::Draw(BRect)
{
    bool enabled = IsEnabled();
    BRect box = _BoxFrame();
    look::edge(this, box, look::shadow(), look::shine());
    BRect inner = box.InsetByCopy(1, 1);
    look::edge(this, inner, enabled ? look::dark_shadow() : look::shadow(), look::panel());
    inner.InsetBy(1, 1);
    // A press shades the box while the pointer is over the control; the tick itself doesn't change
    // until the release. A leftover fPressedInside has no effect once tracking is over.
    bool pressed = IsTracking() && fPressedInside;
    SetHighColor(pressed || !enabled ? look::panel() : ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    FillRect(inner);
    // The tick fills a square one pixel inside the white: a short stroke
    // down to its foot and a long one up, each a few pixels thick, so that
    // it is centred both ways and bold enough to read at this size.
    int32 span = int32(inner.Width()) + 1 - 2;
    // For the 12-pixel box the inner square is 8 pixels and span is 6: shortArm 2, longArm 3,
    // thickness 3. The tick is then 2 + 3 + 1 = 6 wide and 3 + 3 = 6 high, so it fills the span
    // both ways. An 8-pixel box leaves a span of 2, too small for a tick.
    if (Value() != B_CONTROL_OFF && span >= 3) {
        SetHighColor(enabled ? look::text(true) : look::shadow());
        int32 shortArm = std::max(1, span / 3);
        int32 longArm = span - 1 - shortArm;
        int32 thickness = span - longArm;
        BPoint foot(inner.left + 1 + float(shortArm), inner.bottom - 1);
        // Each pass draws the same two strokes one pixel higher, which builds up the thickness
        // from the foot upwards.
        for (int32 dy = 0; dy < thickness; dy++) {
            BPoint at = foot - BPoint(0, float(dy));
            StrokeLine(at - BPoint(float(shortArm), float(shortArm)), at);
            StrokeLine(at, at + BPoint(float(longArm), -float(longArm)));
        }
    }

    const char* text = Label();
    if (text == nullptr)
        return;
    BPoint where(box.right + kLabelGap, look::baseline(this, Bounds()));
    look::label(this, text, where, enabled);
    if (ShowsFocus())
        look::focus_underline(this, where, StringWidth(text));
}

void BCheckBox::MouseDown(BPoint where)
{
    if (!IsEnabled())
        return;
    SetTracking(true);
    fPressedInside = Bounds().Contains(where);
    SetMouseEventMask(B_POINTER_EVENTS);
    // The press changes nothing but the shading of the box, so the label is not redrawn.
    Invalidate(_BoxFrame());
}

void BCheckBox::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!IsTracking())
        return;
    bool inside = Bounds().Contains(where);
    // Redraws when the pointer crosses the control's border, not on every move.
    if (inside != fPressedInside) {
        fPressedInside = inside;
        Invalidate(_BoxFrame());
    }
}

void BCheckBox::MouseUp(BPoint where)
{
    if (!IsTracking())
        return;
    // Tracking ends before the box is redrawn, otherwise it would keep its pressed shade after a
    // release outside, where no SetValue() follows.
    SetTracking(false);
    Invalidate(_BoxFrame());
    if (!Bounds().Contains(where))
        return;
    // The value changes before the message goes out, so a receiver that asks for Value() finds the
    // new state.
    SetValue(Value() != B_CONTROL_OFF ? B_CONTROL_OFF : B_CONTROL_ON);
    Invoke();
}

void BCheckBox::GetPreferredSize(float* width, float* height)
{
    float text = Label() != nullptr ? std::ceil(StringWidth(Label())) : 0;
    // Draw() starts the label at box.right + kLabelGap, 17 pixels from the left edge; a label 50
    // wide asks for 12 + 6 + 50 + 1 = 69.
    if (width != nullptr)
        *width = kBoxSize + kLabelGap + text + 1;
    // The last - 1 turns a count of rows into a BRect height: a line of 15 rows gives 14.
    if (height != nullptr)
        *height = std::max(kBoxSize, look::line_height(this)) - 1;
}
