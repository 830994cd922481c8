// SPDX-License-Identifier: GPL-3.0-or-later
// A scroll view: a frame around a target view, with a vertical and/or a
// horizontal scroll bar beside it. The scroll view grows around the
// target's frame: by the border (2 pixels for B_FANCY_BORDER, 1 for
// B_PLAIN_BORDER) on every side, and by B_V_SCROLL_BAR_WIDTH to the right
// (B_H_SCROLL_BAR_HEIGHT below) for each bar; the target moves inside and
// follows all sides. The inner line of the border turns blue while the
// target has the keyboard focus (SetBorderHighlighted).
//
// Ownership: the scroll view owns the target and its bars as children.
#pragma once

#include "interface/ScrollBar.h"
#include "interface/View.h"

class BScrollView : public BView
{
public:
    BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                uint32 flags = 0, bool horizontal = false, bool vertical = false,
                border_style border = B_FANCY_BORDER);
    ~BScrollView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void DrawAfterChildren(BRect updateRect) override;
    void WindowActivated(bool active) override;
    // The mouse wheel over the target or the bars scrolls.
    void MessageReceived(BMessage* message) override;

    BScrollBar* ScrollBar(orientation direction) const;
    BView* Target() const { return fTarget; }
    border_style Border() const { return fBorder; }
    // Marks the target's keyboard focus on the border.
    status_t SetBorderHighlighted(bool highlighted);
    bool IsBorderHighlighted() const { return fHighlighted; }

    // The border width of a style, in pixels.
    static float BorderSize(border_style border);

private:
    void _DrawFrame(bool innerOnly);

    BView* fTarget;
    BScrollBar* fVertical = nullptr;
    BScrollBar* fHorizontal = nullptr;
    border_style fBorder;
    bool fHighlighted = false;
};

namespace BPrivate
{
// Called by views that scroll in a BScrollView when they gain or lose the
// focus: the border shows it.
void scroll_view_focus_changed(BView* target, bool focus);
} // namespace BPrivate
