// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/ScrollView.h"

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/Window.h"

namespace look = BPrivate::look;

namespace
{

// A free function because it runs in the initialiser of the base class, before the scroll view's
// own members exist. A target at (10, 10, 109, 59) with the fancy border and a vertical bar gives
// (8, 8, 125, 61). Without a target the content is a single pixel.
BRect frame_around(BView* target, bool horizontal, bool vertical, border_style border)
{
    float size = BScrollView::BorderSize(border);
    BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
    frame.InsetBy(-size, -size);
    if (vertical)
        frame.right += B_V_SCROLL_BAR_WIDTH;
    if (horizontal)
        frame.bottom += B_H_SCROLL_BAR_HEIGHT;
    return frame;
}

} // namespace

float BScrollView::BorderSize(border_style border)
{
    switch (border) {
    case B_FANCY_BORDER:
        return 2;
    case B_PLAIN_BORDER:
        return 1;
    default:
        return 0;
    }
}

// The base class takes its frame from the target's old position, so the target may only be moved
// in the body. The bars are added after it, which is where scroll_bar_for looks first.
BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(frame_around(target, horizontal, vertical, border), name, resizingMode,
            flags | B_WILL_DRAW | B_DRAW_ON_CHILDREN)
    , fTarget(target)
    , fBorder(border)
{
    // The border, the target and the bars cover every pixel.
    SetViewColor(B_TRANSPARENT_COLOR);
    float size = BorderSize(border);
    BRect bounds = Bounds();
    if (target != nullptr) {
        // The target's frame is now counted from the scroll view's corner, so it starts just
        // inside the border.
        BRect inner = target->Frame().OffsetToCopy(size, size);
        target->MoveTo(inner.LeftTop());
        // The target takes up any change of size, while the bars keep their thickness and follow
        // their edges.
        target->SetResizingMode(B_FOLLOW_ALL);
        AddChild(target);
    }
    BRect content = bounds.InsetByCopy(size, size);
    // Each bar lies over the inner line of the border, so that its outline
    // and the border's are one line.
    if (vertical) {
        // With bounds (0, 0, 117, 53) and a border of 2, the content ends at 115 and the bar spans
        // 102 to 116. A target 100 pixels wide covers 2 to 101, so the two meet without a gap.
        BRect frame(content.right - B_V_SCROLL_BAR_WIDTH + 1, content.top - 1, content.right + 1,
                    content.bottom + 1);
        // With both bars, each stops short of the other; _DrawFrame paints the corner left between
        // them.
        if (horizontal)
            frame.bottom -= B_H_SCROLL_BAR_HEIGHT;
        // The range is empty at first, so the bar is inactive until SetRange or fit_vertical_bar
        // gives it one.
        fVertical = new BScrollBar(frame, "_VSB_", target, 0, 0, B_VERTICAL);
        AddChild(fVertical);
    }
    if (horizontal) {
        BRect frame(content.left - 1, content.bottom - B_H_SCROLL_BAR_HEIGHT + 1, content.right + 1,
                    content.bottom + 1);
        if (vertical)
            frame.right -= B_V_SCROLL_BAR_WIDTH;
        fHorizontal = new BScrollBar(frame, "_HSB_", target, 0, 0, B_HORIZONTAL);
        AddChild(fHorizontal);
    }
}

BScrollView::~BScrollView() = default;

// Picks up focus the target already had before the view joined the window.
void BScrollView::AttachedToWindow()
{
    if (fTarget != nullptr)
        fHighlighted = fTarget->IsFocus();
}

// Null when the bar was not asked for in the constructor.
BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
    return direction == B_VERTICAL ? fVertical : fHorizontal;
}

status_t BScrollView::SetBorderHighlighted(bool highlighted)
{
    // Without a border there is no line to colour, so the state stays as it was.
    if (fBorder == B_NO_BORDER)
        return B_ERROR;
    if (highlighted != fHighlighted) {
        fHighlighted = highlighted;
        Invalidate();
    }
    return B_OK;
}

void BScrollView::WindowActivated(bool)
{
    // The focus colour shows only in an active window, so activation changes the look of a
    // highlighted border alone.
    if (fHighlighted)
        Invalidate();
}

// Runs twice per update: in full before the children draw, then for the inner line alone after
// them.
void BScrollView::_DrawFrame(bool innerOnly)
{
    BRect r = Bounds();
    bool focused = fHighlighted && Window() != nullptr && Window()->IsActive();
    rgb_color inner = focused ? look::focus() : look::dark_shadow();
    switch (fBorder) {
    case B_FANCY_BORDER:
        if (!innerOnly)
            look::bevel(this, r, look::Bevel::Sunken);
        // Moves from the bevel's outer line to the inner one, the line the bars overlap.
        r.InsetBy(1, 1);
        SetHighColor(inner);
        StrokeRect(r);
        break;
    case B_PLAIN_BORDER:
        SetHighColor(inner);
        StrokeRect(r);
        break;
    default:
        break;
    }
    // After the children have drawn, the fills below must not run, or without a target they would
    // paint over the bars.
    if (innerOnly)
        return;
    // Paint what neither the target nor a bar covers.
    BRect content = Bounds().InsetByCopy(BorderSize(fBorder), BorderSize(fBorder));
    SetHighColor(look::panel());
    if (fTarget == nullptr)
        FillRect(content);
    else if (fVertical != nullptr && fHorizontal != nullptr)
        FillRect(BRect(content.right - B_V_SCROLL_BAR_WIDTH + 1,
                       content.bottom - B_H_SCROLL_BAR_HEIGHT + 1, content.right, content.bottom));
}

void BScrollView::Draw(BRect)
{
    _DrawFrame(false);
}

void BScrollView::DrawAfterChildren(BRect)
{
    // The bars drew their outlines over the inner line: draw it again, in
    // the focus colour when the target has the focus.
    _DrawFrame(true);
}

void BScrollView::MessageReceived(BMessage* message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        // The vertical bar takes the wheel when there is one; the horizontal bar gets it only when
        // it stands alone, and then reads the sideways movement.
        BScrollBar* bar = fVertical != nullptr ? fVertical : fHorizontal;
        if (bar != nullptr) {
            bar->MessageReceived(message);
            return;
        }
    }
    BView::MessageReceived(message);
}

namespace BPrivate
{

void scroll_view_focus_changed(BView* target, bool focus)
{
    if (target == nullptr)
        return;
    // The parent may be no scroll view, or the caller may be some child other than its target;
    // neither changes a border.
    if (auto* scrollView = dynamic_cast<BScrollView*>(target->Parent()))
        if (scrollView->Target() == target)
            scrollView->SetBorderHighlighted(focus);
}

} // namespace BPrivate
