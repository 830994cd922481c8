// SPDX-License-Identifier: GPL-3.0-or-later
// A text view that shows a text, word-wrapped to its text rectangle, and
// scrolls it vertically. Lines break at spaces (a word wider than the
// rectangle breaks after a hyphen, else between characters) and at line
// feeds.
//
// This kit's text view displays text: it does not edit it, and it has no
// selection. MakeEditable and MakeSelectable are kept as flags; a
// selectable view takes the keyboard focus on a click, and the arrow,
// Page Up/Down, Home and End keys then scroll it. In a BScrollView the
// vertical bar follows the text's height.
//
// The text rectangle is in the view's coordinates; its bottom grows with
// the text. When the view's width changes, the rectangle keeps its
// distances to the view's sides and the text wraps again.
#pragma once

#include <string>
#include <vector>

#include "interface/View.h"

class BTextView : public BView
{
public:
    BTextView(BRect frame, const char* name, BRect textRect,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void FrameResized(float width, float height) override;
    using BView::ScrollTo;
    void ScrollTo(BPoint where) override;
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;

    // Copies the text (up to its zero byte, or `length` bytes) and wraps it.
    void SetText(const char* text);
    void SetText(const char* text, int32 length);
    const char* Text() const { return fText.c_str(); }
    int32 TextLength() const { return int32(fText.size()); }

    void MakeEditable(bool editable = true) { fEditable = editable; }
    bool IsEditable() const { return fEditable; }
    void MakeSelectable(bool selectable = true) { fSelectable = selectable; }
    bool IsSelectable() const { return fSelectable; }
    void SetWordWrap(bool wrap);
    bool DoesWordWrap() const { return fWrap; }
    void SetTextRect(BRect rect);
    BRect TextRect() const { return fTextRect; }

    // Lines as wrapped (at least one).
    int32 CountLines() const { return int32(fLines.size()); }
    float LineHeight(int32 line = 0) const;
    // The height of lines startLine to endLine, both included.
    float TextHeight(int32 startLine, int32 endLine) const;
    // The first byte of a line, and the line that holds a byte.
    int32 OffsetAt(int32 line) const;
    int32 LineAt(int32 offset) const;
    // Scrolls the least that shows the line holding the byte.
    void ScrollToOffset(int32 offset);

private:
    struct Line {
        int32 offset;
        int32 length; // without the line feed; trailing spaces included
    };

    void _Wrap();
    void _WrapParagraph(int32 start, int32 end, float width);
    // Rewraps when the view's width changed since the last wrap.
    void _FollowWidth();
    // The text's height with its insets, and how far it can scroll.
    float _ContentHeight() const;
    float _MaxScroll() const;
    void _UpdateScrollBar();
    void _ScrollWithin(float y);

    std::string fText;
    std::vector<Line> fLines;
    BRect fTextRect;
    float fWrappedWidth;
    float fLineHeight = 0;
    bool fEditable = true;
    bool fSelectable = true;
    bool fWrap = true;
};
