// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Slider.h"

#include <algorithm>
#include <cmath>

#include "app/Message.h"
#include "interface/ControlLook.h"

namespace look = BPrivate::look;

namespace
{

// Odd, so that the thumb has a middle pixel: 7 on either side of the value's position.
constexpr float kThumbWidth = 15;  // pixels
constexpr float kThumbHeight = 17; // pixels
constexpr float kBarThickness = 7; // pixels
constexpr float kMarkLength = 5;   // pixels
constexpr float kGap = 2;

} // namespace

// The limits may come in either order. The value starts at the lower one, and the height is then
// fitted to the rows in use, overriding the height of the given frame.
BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
                 int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode,
                 uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
    , fMin(std::min(minValue, maxValue))
    , fMax(std::max(minValue, maxValue))
    , fStyle(thumbType)
    , fBarColor(tint_color(look::panel(), B_DARKEN_2_TINT))
    , fFillColor(ui_color(B_CONTROL_HIGHLIGHT_COLOR))
{
    SetValueNoUpdate(fMin);
    _FitHeight();
}

BSlider::~BSlider() = default;

// Stacks the rows from the top and is the one source of vertical positions for drawing, frames and
// height. Rows not in use stay at -1, which callers test with >= 0. With a line height of 12 and
// only a label, the label is at 0, the thumb spans 14 to 30 and the height is 32.
BSlider::Rows BSlider::_Rows() const
{
    float line = look::line_height(this);
    Rows rows{-1, -1, 0, 0, -1, -1, 0};
    float y = 0;
    if (Label() != nullptr || UpdateText() != nullptr) {
        rows.label = y;
        y += line + kGap;
    }
    if (fHashMarks & B_HASH_MARKS_TOP) {
        rows.topMarks = y;
        y += kMarkLength + kGap;
    }
    rows.thumb = y;
    rows.thumbEnd = y + kThumbHeight - 1;
    y += kThumbHeight + kGap;
    if (fHashMarks & B_HASH_MARKS_BOTTOM) {
        rows.lowMarks = y;
        y += kMarkLength + kGap;
    }
    if (!fMinLabel.empty() || !fMaxLabel.empty()) {
        rows.limits = y;
        y += line;
    }
    // As BRect counts it: the last pixel row, not the number of rows.
    rows.height = y - 1;
    return rows;
}

// Called after changes that can add or remove a row. The width is kept, and nothing is resized
// when the height already fits.
void BSlider::_FitHeight()
{
    float height = _Rows().height;
    if (Bounds().Height() != height)
        ResizeTo(Bounds().Width(), height);
}

void BSlider::GetPreferredSize(float* width, float* height)
{
    // The 10 keeps the two limit labels apart, as they share one row.
    float labels = StringWidth(fMinLabel.c_str()) + StringWidth(fMaxLabel.c_str()) + 10;
    float top = Label() != nullptr ? StringWidth(Label()) : 0;
    if (width != nullptr)
        *width = std::ceil(std::max({labels, top, 100.0f}));
    if (height != nullptr)
        *height = _Rows().height;
}

BRect BSlider::BarFrame() const
{
    Rows rows = _Rows();
    BRect bounds = Bounds();
    // Half a thumb is left free at each end, so the thumb stays inside the view at both limits.
    float half = std::floor(kThumbWidth / 2);
    // Centres the groove on the thumb: (17 - 7) / 2 puts it 5 rows below the thumb's top.
    float top = rows.thumb + std::floor((kThumbHeight - kBarThickness) / 2);
    return BRect(bounds.left + half, bounds.top + top, bounds.right - half,
                 bounds.top + top + kBarThickness - 1);
}

BRect BSlider::HashMarksFrame() const
{
    Rows rows = _Rows();
    BRect bar = BarFrame();
    // Where a row of marks is missing, the thumb's own edge stands in for it.
    float top = rows.topMarks >= 0 ? rows.topMarks : rows.thumb;
    float bottom = rows.lowMarks >= 0 ? rows.lowMarks + kMarkLength - 1 : rows.thumbEnd;
    return BRect(bar.left, Bounds().top + top, bar.right, Bounds().top + bottom);
}

// With limits 0 to 100 and a bar from 7 to 207, the value 25 lies at 7 + 50 = 57. Equal limits
// would divide by zero and give the left end instead.
float BSlider::_XForValue(int32 value) const
{
    BRect bar = BarFrame();
    if (fMax <= fMin)
        return bar.left;
    return bar.left + std::round(float(value - fMin) / float(fMax - fMin) * bar.Width());
}

BRect BSlider::ThumbFrame() const
{
    Rows rows = _Rows();
    float x = _XForValue(Value());
    float half = std::floor(kThumbWidth / 2);
    return BRect(x - half, Bounds().top + rows.thumb, x + half, Bounds().top + rows.thumbEnd);
}

// The reverse of _XForValue, rounded to the nearest value. With limits 0 to 10 and a bar from 7 to
// 207, x = 70 gives 0.315 and so 3. Points beyond either end give that limit, so a drag may leave
// the bar.
int32 BSlider::ValueForPoint(BPoint point) const
{
    BRect bar = BarFrame();
    if (fMax <= fMin || bar.Width() <= 0)
        return fMin;
    float share = std::clamp((point.x - bar.left) / bar.Width(), 0.0f, 1.0f);
    return fMin + int32(std::lround(share * float(fMax - fMin)));
}

void BSlider::SetPosition(float position)
{
    position = std::clamp(position, 0.0f, 1.0f);
    // Rounds to the nearest whole value: 0.5 between 0 and 5 is 2.5 and becomes 3, so Position()
    // then returns 0.6.
    SetValue(fMin + int32(std::lround(position * float(fMax - fMin))));
}

float BSlider::Position() const
{
    return fMax > fMin ? float(Value() - fMin) / float(fMax - fMin) : 0;
}

void BSlider::SetValue(int32 value)
{
    BControl::SetValue(std::clamp(value, fMin, fMax));
}

void BSlider::SetLimits(int32 minimum, int32 maximum)
{
    fMin = std::min(minimum, maximum);
    fMax = std::max(minimum, maximum);
    // Brings the current value within the new limits.
    SetValue(Value());
    // The thumb moves even when the value stays the same, since its share of the range has
    // changed.
    Invalidate();
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const
{
    if (minimum != nullptr)
        *minimum = fMin;
    if (maximum != nullptr)
        *maximum = fMax;
}

// Gaining or losing the label adds or removes a row, so the height is fitted again.
void BSlider::SetLabel(const char* label)
{
    BControl::SetLabel(label);
    _FitHeight();
}

// Null and an empty string both mean no label, and with both labels empty their row goes away.
void BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel)
{
    fMinLabel = minLabel != nullptr ? minLabel : "";
    fMaxLabel = maxLabel != nullptr ? maxLabel : "";
    _FitHeight();
    Invalidate();
}

// The pointer refers to the slider's own string, so it lasts only until the labels are next set.
const char* BSlider::MinLimitLabel() const
{
    return fMinLabel.empty() ? nullptr : fMinLabel.c_str();
}

const char* BSlider::MaxLimitLabel() const
{
    return fMaxLabel.empty() ? nullptr : fMaxLabel.c_str();
}

void BSlider::SetModificationMessage(BMessage* message)
{
    // The slider owns the message and deletes the one it replaces; null ends the reports during a
    // drag.
    fModificationMessage.reset(message);
}

void BSlider::SetHashMarks(hash_mark_location where)
{
    fHashMarks = where;
    _FitHeight();
    Invalidate();
}

void BSlider::SetHashMarkCount(int32 count)
{
    fHashMarkCount = std::max(0, count);
    Invalidate();
}

void BSlider::SetKeyIncrementValue(int32 increment)
{
    // At least 1, so that an arrow key always moves, and in its own direction.
    fKeyIncrement = std::max(1, increment);
}

void BSlider::SetStyle(thumb_style style)
{
    fStyle = style;
    Invalidate();
}

void BSlider::SetBarColor(rgb_color color)
{
    fBarColor = color;
    Invalidate();
}

void BSlider::UseFillColor(bool useFill, const rgb_color* color)
{
    fUseFill = useFill;
    // A null colour keeps the one used before.
    if (color != nullptr)
        fFillColor = *color;
    Invalidate();
}

bool BSlider::FillColor(rgb_color* color) const
{
    // The caller's colour is left untouched while the fill is off.
    if (color != nullptr && fUseFill)
        *color = fFillColor;
    return fUseFill;
}

const char* BSlider::UpdateText() const
{
    return nullptr;
}

void BSlider::_DrawHashMarks(float top)
{
    if (fHashMarkCount <= 0)
        return;
    BRect bar = BarFrame();
    float bottom = top + kMarkLength - 1;
    BeginLineArray(fHashMarkCount * 2);
    for (int32 i = 0; i < fHashMarkCount; i++) {
        // A single mark goes in the middle, which also avoids dividing by zero. Otherwise the
        // first and last sit on the bar's ends: five marks on a width of 200 stand 50 apart.
        float x = fHashMarkCount == 1
                      ? std::floor((bar.left + bar.right) / 2)
                      : bar.left + std::round(bar.Width() * float(i) / float(fHashMarkCount - 1));
        // An engraved mark: a shadow line with a highlight beside it.
        AddLine(BPoint(x, top), BPoint(x, bottom),
                IsEnabled() ? look::dark_shadow() : look::shadow());
        AddLine(BPoint(x + 1, top), BPoint(x + 1, bottom), look::shine());
    }
    EndLineArray();
}

void BSlider::_DrawThumb(BRect frame)
{
    bool enabled = IsEnabled();
    if (fStyle == B_TRIANGLE_THUMB) {
        // A pointer standing on the bar.
        float cx = std::floor((frame.left + frame.right) / 2);
        float half = std::floor(frame.Width() / 2);
        BPoint tip(cx, frame.top + 3);
        BPoint left(cx - half, frame.bottom);
        BPoint right(cx + half, frame.bottom);
        SetHighColor(IsTracking() ? look::pressed_face() : look::face());
        FillTriangle(tip, left, right);
        SetHighColor(enabled ? look::dark_shadow() : look::shadow());
        StrokeTriangle(tip, left, right);
        return;
    }
    look::raised_box(this, frame, IsTracking() ? look::pressed_face() : look::face(), enabled);
    float cx = std::floor((frame.left + frame.right) / 2);
    BeginLineArray(2);
    AddLine(BPoint(cx - 1, frame.top + 4), BPoint(cx - 1, frame.bottom - 4), look::shadow());
    AddLine(BPoint(cx, frame.top + 4), BPoint(cx, frame.bottom - 4), look::shine());
    EndLineArray();
}

// Later parts cover earlier ones: the groove, then its fill, then the thumb on top.
void BSlider::Draw(BRect)
{
    Rows rows = _Rows();
    BRect bounds = Bounds();
    bool enabled = IsEnabled();
    float line = look::line_height(this);

    if (rows.label >= 0) {
        BRect row(bounds.left, bounds.top + rows.label, bounds.right,
                  bounds.top + rows.label + line - 1);
        float base = look::baseline(this, row);
        if (Label() != nullptr) {
            BPoint where(bounds.left, base);
            look::label(this, Label(), where, enabled);
            // Focus shows under the label; a slider without one gets a frame around the thumb
            // further down.
            if (ShowsFocus())
                look::focus_underline(this, where, StringWidth(Label()));
        }
        if (const char* text = UpdateText())
            look::label(this, text, BPoint(bounds.right + 1 - StringWidth(text), base), enabled);
    }
    if (rows.topMarks >= 0)
        _DrawHashMarks(bounds.top + rows.topMarks);
    if (rows.lowMarks >= 0)
        _DrawHashMarks(bounds.top + rows.lowMarks);

    BRect bar = BarFrame();
    look::edge(this, bar, look::shadow(), look::shine());
    BRect inside = bar.InsetByCopy(1, 1);
    SetHighColor(enabled ? fBarColor : look::panel());
    FillRect(inside);
    // The groove's upper inner edge in shade.
    SetHighColor(enabled ? look::dark_shadow() : look::shadow());
    StrokeLine(inside.LeftTop(), inside.RightTop());
    BRect thumb = ThumbFrame();
    // The fill runs from the groove's start to just before the thumb. At the lowest value the
    // thumb reaches past the groove's start, leaving nothing to fill.
    if (fUseFill && enabled && thumb.left > inside.left) {
        SetHighColor(fFillColor);
        FillRect(BRect(inside.left, inside.top, thumb.left - 1, inside.bottom));
    }
    _DrawThumb(thumb);
    if (ShowsFocus() && Label() == nullptr)
        look::focus_frame(this, thumb.InsetByCopy(-1, -1));

    if (rows.limits >= 0) {
        BRect row(bounds.left, bounds.top + rows.limits, bounds.right,
                  bounds.top + rows.limits + line - 1);
        float base = look::baseline(this, row);
        look::label(this, fMinLabel.c_str(), BPoint(bounds.left, base), enabled);
        look::label(this, fMaxLabel.c_str(),
                    BPoint(bounds.right + 1 - StringWidth(fMaxLabel.c_str()), base), enabled);
    }
}

// The shared path for mouse and keys. An unchanged value returns early, so dragging within one
// value's stretch sends nothing.
void BSlider::_Change(int32 value, BMessage* report)
{
    value = std::clamp(value, fMin, fMax);
    if (value == Value())
        return;
    // Comes before the report, so a receiver that reads the slider finds the new value.
    SetValue(value);
    if (report != nullptr)
        Invoke(report);
}

// The thumb jumps to the pointer at once, wherever the press lands. Changes during the drag send
// the modification message; the slider's own message follows on release.
void BSlider::MouseDown(BPoint where)
{
    if (!IsEnabled())
        return;
    SetTracking(true);
    SetMouseEventMask(B_POINTER_EVENTS);
    // Shows the pressed thumb even when the press does not change the value and _Change does
    // nothing.
    Invalidate(ThumbFrame());
    _Change(ValueForPoint(where), fModificationMessage.get());
}

void BSlider::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (IsTracking())
        _Change(ValueForPoint(where), fModificationMessage.get());
}

void BSlider::MouseUp(BPoint)
{
    // Ignores a release whose press was not taken, as on a disabled slider.
    if (!IsTracking())
        return;
    SetTracking(false);
    Invalidate(ThumbFrame());
    // Sent on every completed press, even if the value ended where it began.
    Invoke();
}

void BSlider::KeyDown(const char* bytes, int32 numBytes)
{
    // A disabled slider and multi-byte characters leave the key to the base view.
    if (!IsEnabled() || numBytes != 1) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    int32 value = Value();
    switch (bytes[0]) {
    case B_LEFT_ARROW:
    case B_DOWN_ARROW:
        value -= fKeyIncrement;
        break;
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
        value += fKeyIncrement;
        break;
    case B_HOME:
        value = fMin;
        break;
    case B_END:
        value = fMax;
        break;
    default:
        // Space and Enter mean nothing to a slider.
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // Clamps the result: 98 plus an increment of 5 ends at a maximum of 100, and a further press
    // there sends nothing. Keys send the slider's own message, since each press is a finished
    // change.
    _Change(value, Message());
}
