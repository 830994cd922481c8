// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "app/Message.h"
#include "app/MessageRunner.h"
#include "interface/ControlLook.h"

namespace look = BPrivate::look;

namespace
{

constexpr uint32 kMsgRepeat = four_cc("_SBR");
// In microseconds: twenty ticks a second.
constexpr bigtime_t kRepeatInterval = 50000;
// Ticks of the repeat interval before a held press starts repeating.
constexpr int32 kRepeatDelayTicks = 6;
// Keeps the thumb large enough to grab when the content is very long; _Layout lowers it when the
// track itself is shorter.
constexpr float kMinThumb = 14;
constexpr float kWheelSteps = 3;

} // namespace

// The bar follows the edge it sits on and is redrawn whole on a resize, since every part's place
// depends on the length. A maximum below the minimum is raised to it, which gives an empty range.
BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT
                                    : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE)
    , fTarget(target)
    , fOrientation(direction)
    , fMin(min)
    , fMax(std::max(min, max))
{
    SetViewColor(B_TRANSPARENT_COLOR);
    // Set directly rather than through SetValue, so that creating a bar does not scroll the
    // target.
    fValue = fMin;
}

BScrollBar::~BScrollBar() = default;

// The repeater sends its ticks to this view, so it must not outlive the stay in the window.
// Clearing the press as well keeps later mouse moves from continuing an old drag.
void BScrollBar::DetachedFromWindow()
{
    _StopRepeat();
    fPressed = Part::None;
}

// Converts a point to a distance from the bar's start, the measure in which Layout, fPointer and
// fGrabOffset are kept.
float BScrollBar::_Along(BPoint point) const
{
    return fOrientation == B_VERTICAL ? point.y - Bounds().top : point.x - Bounds().left;
}

// The way back from _Along: a stretch along the bar, across its full thickness, in view
// coordinates.
BRect BScrollBar::_Span(float from, float to) const
{
    BRect b = Bounds();
    if (fOrientation == B_VERTICAL)
        return BRect(b.left, b.top + from, b.right, b.top + to);
    return BRect(b.left + from, b.top, b.left + to, b.bottom);
}

// Drawing, hit testing and dragging all take their geometry from here, so they cannot disagree.
// For a vertical bar 14 wide and 200 high with proportion 0.25, the buttons are 14, the track 172,
// the thumb 43 and the travel 129. With the value halfway, the thumb starts at 14 + round(64.5) =
// 79 and ends at 122.
BScrollBar::Layout BScrollBar::_Layout() const
{
    BRect b = Bounds();
    Layout layout;
    layout.length = fOrientation == B_VERTICAL ? b.Height() : b.Width();
    float thickness = fOrientation == B_VERTICAL ? b.Width() : b.Height();
    // Square buttons, unless the bar is too short for two: at length 21 each gets 10, so the track
    // is never negative for a valid frame.
    layout.button = std::max(0.0f, std::min(thickness, std::floor(layout.length / 2)));
    // The thumb's ends share the buttons' outlines when it touches them.
    float track = layout.length - 2 * layout.button;
    float thumb = std::round(track * std::clamp(fProportion, 0.0f, 1.0f));
    // The lower bound is capped by the track, as clamp needs ordered bounds. In a track of 10 the
    // thumb fills it all and the travel is 0.
    thumb = std::clamp(thumb, std::min(kMinThumb, track), track);
    layout.travel = track - thumb;
    // An empty range would divide by zero; the thumb then rests at the start.
    float share = fMax > fMin ? (fValue - fMin) / (fMax - fMin) : 0;
    layout.thumbFrom = layout.button + std::round(layout.travel * share);
    layout.thumbTo = layout.thumbFrom + thumb;
    return layout;
}

// Draws inside the outline, which Draw strokes itself. The frame shrinks by one for the outline
// and by one more for the bevel, and a button too small for either step is left at what has been
// drawn so far.
void BScrollBar::_DrawButton(BRect frame, bool forward, bool pressed)
{
    // With nothing to scroll the arrow is drawn in the paler shadow colour.
    bool enabled = fMax > fMin;
    BRect inner = frame.InsetByCopy(1, 1);
    if (!inner.IsValid())
        return;
    if (pressed)
        look::edge(this, inner, look::shadow(), look::face());
    else
        look::bevel(this, inner, look::Bevel::Raised);
    inner.InsetBy(1, 1);
    if (!inner.IsValid())
        return;
    SetHighColor(pressed ? look::pressed_face() : look::panel());
    FillRect(inner);
    look::Arrow direction;
    if (fOrientation == B_VERTICAL)
        direction = forward ? look::Arrow::Down : look::Arrow::Up;
    else
        direction = forward ? look::Arrow::Right : look::Arrow::Left;
    look::arrow(this, inner, direction, enabled ? look::dark_shadow() : look::shadow());
}

void BScrollBar::_DrawThumb(BRect frame)
{
    look::raised_box(this, frame, look::panel(), true);
    // Three grip lines across the middle of the thumb.
    bool vertical = fOrientation == B_VERTICAL;
    // The grip reaches from 3 before the middle to 4 after it, so a short thumb goes without.
    float along = vertical ? frame.Height() : frame.Width();
    if (along < 12)
        return;
    float mid =
        std::floor(vertical ? (frame.top + frame.bottom) / 2 : (frame.left + frame.right) / 2);
    // Six lines: a shadow line and a shine line beside it at each of the offsets -3, 0 and 3.
    BeginLineArray(6);
    for (float offset = -3; offset <= 3; offset += 3) {
        float at = mid + offset;
        if (vertical) {
            AddLine(BPoint(frame.left + 4, at), BPoint(frame.right - 4, at), look::shadow());
            AddLine(BPoint(frame.left + 4, at + 1), BPoint(frame.right - 4, at + 1), look::shine());
        } else {
            AddLine(BPoint(at, frame.top + 4), BPoint(at, frame.bottom - 4), look::shadow());
            AddLine(BPoint(at + 1, frame.top + 4), BPoint(at + 1, frame.bottom - 4), look::shine());
        }
    }
    EndLineArray();
}

void BScrollBar::Draw(BRect)
{
    Layout layout = _Layout();
    BRect bounds = Bounds();
    SetHighColor(look::dark_shadow());
    StrokeRect(bounds);
    // No button length means the bar is too short or too thin for anything but its outline.
    if (layout.button <= 0)
        return;
    BRect back = _Span(0, layout.button);
    BRect forward = _Span(layout.length - layout.button, layout.length);
    _DrawButton(back, false, fPressed == Part::Back);
    _DrawButton(forward, true, fPressed == Part::Forward);
    SetHighColor(look::dark_shadow());
    StrokeRect(back);
    StrokeRect(forward);

    // Starts one past each button's outline and stays one inside the bar's own, so that filling
    // the track leaves those lines intact.
    BRect track =
        _Span(layout.button + 1, layout.length - layout.button - 1)
            .InsetByCopy(fOrientation == B_VERTICAL ? 1 : 0, fOrientation == B_VERTICAL ? 0 : 1);
    if (!track.IsValid())
        return;
    // With an empty range the track is plain panel colour and has no thumb, matching _PartAt,
    // which then finds no part to press.
    if (fMax <= fMin) {
        SetHighColor(look::panel());
        FillRect(track);
        return;
    }
    SetHighColor(look::trough());
    FillRect(track);
    // A soft shadow along the track's start edge makes it read as sunken.
    SetHighColor(look::shadow());
    if (fOrientation == B_VERTICAL)
        StrokeLine(BPoint(track.left, track.top), BPoint(track.left, track.bottom));
    else
        StrokeLine(BPoint(track.left, track.top), BPoint(track.right, track.top));
    // Comes last because it paints over the trough and its shaded edge.
    _DrawThumb(_Span(layout.thumbFrom, layout.thumbTo));
}

// The buttons are tested first, so where the thumb touches one, the shared outline belongs to the
// button. With a button length of 14, a press at 14.4 is still on the button. Both ends of the
// thumb count as the thumb.
BScrollBar::Part BScrollBar::_PartAt(BPoint where) const
{
    if (fMax <= fMin)
        return Part::None;
    Layout layout = _Layout();
    float at = _Along(where);
    if (at < layout.button + 0.5f)
        return Part::Back;
    if (at > layout.length - layout.button - 0.5f)
        return Part::Forward;
    if (at < layout.thumbFrom)
        return Part::PageBack;
    if (at > layout.thumbTo)
        return Part::PageForward;
    return Part::Thumb;
}

// Runs once for the press and again for each repeat tick. The range limits are left to SetValue,
// and the thumb and no part at all do nothing here.
void BScrollBar::_Step(Part part)
{
    switch (part) {
    case Part::Back:
        SetValue(fValue - fSmallStep);
        break;
    case Part::Forward:
        SetValue(fValue + fSmallStep);
        break;
    case Part::PageBack: {
        // Pages stop once the thumb has reached the pointer.
        if (fPointer < _Layout().thumbFrom)
            SetValue(fValue - fLargeStep);
        break;
    }
    // The layout is computed afresh on each call, because the previous page moved the thumb.
    case Part::PageForward:
        if (fPointer > _Layout().thumbTo)
            SetValue(fValue + fLargeStep);
        break;
    default:
        break;
    }
}

void BScrollBar::MouseDown(BPoint where)
{
    Part part = _PartAt(where);
    if (part == Part::None)
        return;
    fPressed = part;
    // Must be set before _Step, which compares it with the thumb to decide whether to page.
    fPointer = _Along(where);
    // Keeps moves and the release coming to the bar when the pointer leaves it during a press.
    SetMouseEventMask(B_POINTER_EVENTS);
    if (part == Part::Thumb) {
        // Remembering where the thumb was gripped keeps it from jumping to the pointer: pressed at
        // 90 with the thumb starting at 79, the offset is 11.
        fGrabOffset = fPointer - _Layout().thumbFrom;
        return;
    }
    _Step(part);
    Invalidate();
    fRepeatTicks = 0;
    // The first step has already been made above; the ticks arrive in MessageReceived, which holds
    // them back for the initial delay.
    fRepeater =
        std::make_unique<BMessageRunner>(BMessenger(this), BMessage(kMsgRepeat), kRepeatInterval);
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fPressed == Part::None)
        return;
    // Also kept current while a track press is held, so that paging heads for where the pointer is
    // now.
    fPointer = _Along(where);
    if (fPressed != Part::Thumb)
        return;
    Layout layout = _Layout();
    // A thumb that fills the track cannot move, and the division below would be by zero.
    if (layout.travel <= 0)
        return;
    // Reverses the thumb placement in _Layout. With button 14, travel 129 and grip offset 11, a
    // pointer at 90 gives 65 / 129, about 0.504; in a range of 0 to 400 that is 201.55, which
    // SetValue rounds to 202.
    float share = (fPointer - fGrabOffset - layout.button) / layout.travel;
    SetValue(fMin + std::clamp(share, 0.0f, 1.0f) * (fMax - fMin));
}

void BScrollBar::MouseUp(BPoint)
{
    if (fPressed == Part::None)
        return;
    fPressed = Part::None;
    _StopRepeat();
    Invalidate();
}

void BScrollBar::_StopRepeat()
{
    fRepeater.reset();
}

void BScrollBar::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgRepeat:
        // A tick sent before the release may still arrive after it; it must not scroll.
        if (fPressed == Part::None || fPressed == Part::Thumb) {
            _StopRepeat();
            return;
        }
        // Six ticks pass without a step and the seventh makes one, so repeating starts about 350
        // ms after the press.
        if (++fRepeatTicks > kRepeatDelayTicks)
            _Step(fPressed);
        return;
    case B_MOUSE_WHEEL_CHANGED: {
        // Stays 0 when the message has no movement for this bar's direction, and nothing scrolls.
        float delta = 0;
        message->FindFloat(fOrientation == B_VERTICAL ? "be:wheel_delta_y" : "be:wheel_delta_x",
                           &delta);
        if (delta != 0)
            ScrollBySteps(delta * kWheelSteps);
        return;
    }
    default:
        BView::MessageReceived(message);
        return;
    }
}

void BScrollBar::ScrollBySteps(float steps)
{
    SetValue(fValue + steps * fSmallStep);
}

// Changes only the coordinate along the bar, so a target with two bars keeps its position in the
// other direction.
void BScrollBar::ValueChanged(float newValue)
{
    if (fTarget == nullptr)
        return;
    BPoint origin = fTarget->Bounds().LeftTop();
    if (fOrientation == B_VERTICAL)
        origin.y = newValue;
    else
        origin.x = newValue;
    fTarget->ScrollTo(origin);
}

// Compares after clamping and rounding, so a drag of less than a pixel, say to 20.3 from 20,
// neither redraws nor scrolls.
void BScrollBar::SetValue(float value)
{
    value = std::round(std::clamp(value, fMin, fMax));
    if (value == fValue)
        return;
    // Must be stored before ValueChanged: if the target's scrolling leads back here through
    // follow_vertical_scroll, the value is already equal and the round trip ends.
    fValue = value;
    Invalidate();
    ValueChanged(value);
}

void BScrollBar::SetProportion(float proportion)
{
    proportion = std::clamp(proportion, 0.0f, 1.0f);
    if (proportion == fProportion)
        return;
    fProportion = proportion;
    Invalidate();
}

void BScrollBar::SetRange(float min, float max)
{
    // A maximum below the minimum makes the range empty: 0 and -5 become 0 to 0.
    max = std::max(min, max);
    if (min == fMin && max == fMax)
        return;
    fMin = min;
    fMax = max;
    // Needed even though SetValue redraws too, because SetValue returns early when the old value
    // still fits, while the thumb's place has changed.
    Invalidate();
    SetValue(fValue);
}

void BScrollBar::GetRange(float* min, float* max) const
{
    if (min != nullptr)
        *min = fMin;
    if (max != nullptr)
        *max = fMax;
}

// Negative steps become 0, so an arrow or page can never move against its direction; at 0 it does
// not move at all.
void BScrollBar::SetSteps(float smallStep, float largeStep)
{
    fSmallStep = std::max(0.0f, smallStep);
    fLargeStep = std::max(0.0f, largeStep);
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
    if (smallStep != nullptr)
        *smallStep = fSmallStep;
    if (largeStep != nullptr)
        *largeStep = fLargeStep;
}

namespace BPrivate
{

BScrollBar* scroll_bar_for(const BView* target, orientation direction)
{
    if (target == nullptr)
        return nullptr;
    // Both target and direction must match, since siblings may include the other bar of the same
    // target or a bar that scrolls a different view.
    auto matches = [&](BView* view) {
        auto* bar = dynamic_cast<BScrollBar*>(view);
        return bar != nullptr && bar->Target() == target && bar->Orientation() == direction
                   ? bar
                   : nullptr;
    };
    // A scroll view adds its bars after the target: look there first.
    for (BView* view = target->NextSibling(); view != nullptr; view = view->NextSibling()) {
        if (BScrollBar* bar = matches(view))
            return bar;
    }
    for (BView* view = target->PreviousSibling(); view != nullptr; view = view->PreviousSibling()) {
        if (BScrollBar* bar = matches(view))
            return bar;
    }
    return nullptr;
}

// For a target 100 pixels high, content of 400 and lines of 12, this gives a range of 0 to 300, a
// proportion of 0.25 and steps of 12 and 88.
void fit_vertical_bar(BView* target, float height, float line)
{
    BScrollBar* bar = scroll_bar_for(target, B_VERTICAL);
    if (bar == nullptr)
        return;
    // Height() is the distance between two inclusive edges, one less than the number of pixel
    // rows.
    float visible = target->Bounds().Height() + 1;
    float maximum = std::max(0.0f, height - visible);
    bar->SetRange(0, maximum);
    // Content shorter than the view gives 1, a thumb that fills the track, and so does empty
    // content.
    bar->SetProportion(height > 0 ? visible / std::max(visible, height) : 1);
    // A page keeps one line of the old view in sight; a view lower than two lines still moves by a
    // whole line.
    bar->SetSteps(line, std::max(line, visible - line));
    // Follows SetRange, because the value is clamped to the range in force when it is set.
    bar->SetValue(target->Bounds().top);
}

void follow_vertical_scroll(BView* target)
{
    if (BScrollBar* bar = scroll_bar_for(target, B_VERTICAL))
        bar->SetValue(target->Bounds().top);
}

} // namespace BPrivate
