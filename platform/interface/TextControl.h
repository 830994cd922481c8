// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line text field with a label: the label on the left up to the
// divider, the editable text in a sunken white box on the right.
//
// Keyboard (with the focus): characters (UTF-8) are inserted at the caret;
// Backspace and Delete remove the character before and after it, Left and
// Right move it by a character, Home and End to either end. Other keys (Up,
// Down, Tab, Escape...) go on to the parent and the window. A click puts the
// caret at the character nearest to it and takes the focus. The text
// scrolls sideways so that the caret stays in view.
//
// Messages: the modification message goes to the target after every change
// the user makes (not after SetText); the control's own message is sent by
// Invoke, on Enter when the window has no default button to take it.
// Both get "when" and "source".
//
// Threads: the window's.
#pragma once

#include <memory>
#include <string>

#include "interface/Control.h"

class BTextControl : public BControl
{
public:
    // Takes ownership of `message`.
    BTextControl(BRect frame, const char* name, const char* label, const char* text,
                 BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float width, float height) override;
    // The height of one line of text in its box, the width of the label
    // and a short text.
    void GetPreferredSize(float* width, float* height) override;

    // Replaces the text (the caret goes to its end); sends nothing.
    void SetText(const char* text);
    const char* Text() const { return fText.c_str(); }
    int32 TextLength() const { return int32(fText.size()); }
    // The caret, a byte offset into the text at a character's start.
    int32 CaretOffset() const { return fCaret; }

    // The x where the text box starts: the label is left of it.
    void SetDivider(float divider);
    float Divider() const { return fDivider; }
    // Takes ownership.
    void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const { return fModification.get(); }

private:
    BRect _Box() const;
    // The x of a byte offset in the view, the box's scroll included.
    float _XOf(int32 offset) const;
    // Scrolls the text the least that shows the caret.
    void _ShowCaret();
    void _Modified();

    std::string fText;
    int32 fCaret = 0;
    float fDivider;
    float fScroll = 0; // how far the text is scrolled left in its box
    std::unique_ptr<BMessage> fModification;
};
