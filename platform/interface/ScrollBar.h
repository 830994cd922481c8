// SPDX-License-Identifier: GPL-3.0-or-later
// A scroll bar: a track with a thumb between two arrow buttons, scrolling
// its target view. The value is the target's scroll position along the
// bar (whole pixels); changing it calls ValueChanged, which scrolls the
// target. Views that scroll themselves keep their bar in step (see
// BPrivate::scroll_bar_for).
//
// The arrows move by the small step and repeat while held; a press in the
// track moves a page (the large step) towards the pointer; the thumb can be
// dragged; the mouse wheel moves three small steps a notch. With an empty
// range (max <= min) the bar shows no thumb and ignores the mouse.
//
// Ownership: the target is borrowed; it must stay alive while the bar is
// (a BScrollView owns both).
#pragma once

#include <memory>

#include "interface/View.h"

class BMessageRunner;

// The width of a vertical bar's frame and the height of a horizontal one's.
constexpr float B_V_SCROLL_BAR_WIDTH = 14.0f;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14.0f;

class BScrollBar : public BView
{
public:
    BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
               orientation direction);
    ~BScrollBar() override;

    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void MessageReceived(BMessage* message) override;

    // Scrolls the target to the value along the bar.
    virtual void ValueChanged(float newValue);

    // Clamped to the range and rounded to a whole pixel.
    void SetValue(float value);
    float Value() const { return fValue; }
    // The visible part of the whole, 0 to 1: the thumb's share of the track.
    void SetProportion(float proportion);
    float Proportion() const { return fProportion; }
    // The value is clamped into the new range (which may call ValueChanged).
    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float* smallStep, float* largeStep) const;
    void SetTarget(BView* target) { fTarget = target; }
    BView* Target() const { return fTarget; }
    orientation Orientation() const { return fOrientation; }

    // Moves by `steps` small steps (negative: back), as the wheel does.
    void ScrollBySteps(float steps);

private:
    enum class Part {
        None,
        Back,    // the arrow towards the start
        Forward, // the arrow towards the end
        PageBack,
        PageForward,
        Thumb,
    };
    struct Layout {
        float length;    // of the bar along its direction, frame units
        float button;    // each arrow button's length
        float thumbFrom; // along the bar
        float thumbTo;
        float travel; // how far the thumb's start can move
    };

    Layout _Layout() const;
    float _Along(BPoint point) const;
    BRect _Span(float from, float to) const;
    Part _PartAt(BPoint where) const;
    void _Step(Part part);
    void _StopRepeat();
    void _DrawButton(BRect frame, bool forward, bool pressed);
    void _DrawThumb(BRect frame);

    BView* fTarget;
    orientation fOrientation;
    float fMin;
    float fMax;
    float fValue = 0;
    float fProportion = 0;
    float fSmallStep = 1;
    float fLargeStep = 10;

    Part fPressed = Part::None;
    float fGrabOffset = 0; // pointer minus the thumb's start while dragging
    float fPointer = 0;    // the pointer along the bar while pressed
    int32 fRepeatTicks = 0;
    std::unique_ptr<BMessageRunner> fRepeater;
};

namespace BPrivate
{
// The bar of that orientation that scrolls `target`: a sibling of it (as
// in a BScrollView); nullptr when there is none.
BScrollBar* scroll_bar_for(const BView* target, orientation direction);
// Sets the target's vertical bar (if it has one) for content `height`
// pixels tall that scrolls by lines of `line` pixels: the range, the
// thumb's proportion, the steps, and the value from the scroll position.
void fit_vertical_bar(BView* target, float height, float line);
// Moves the target's vertical bar to the target's scroll position.
void follow_vertical_scroll(BView* target);
} // namespace BPrivate
