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
// Both get "when" and "source". An assistive technology's edits
// (PostEdit) count as the user's.
//
// Accessibility: every change of the text is told to the bridge as what
// went and came where, and every move of the caret (AccessibleHooks.h).
//
// Threads: the window's, but for PostEdit.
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
    void MessageReceived(BMessage* message) override;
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
    // Moves the caret to `offset` (a character's start, or the end) and
    // scrolls it into view; false for any other offset.
    bool SetCaretOffset(int32 offset);
    // Where the character at byte `offset` is drawn (the text's scroll
    // included), one line high; false past the text's end.
    bool CharacterFrame(int32 offset, BRect* frame) const;
    // Whether [from, to) is a run of whole characters of the text.
    bool IsCharacterRange(int32 from, int32 to) const;
    // An edit from another thread that holds the window's lock (an
    // assistive technology's): the bytes [from, to) to be replaced by
    // `text` on the window's thread, as if typed there (the modification
    // message follows, the caret ends after the new text). false when the
    // control is disabled or not in a window, or the range is not whole
    // characters; the text is checked again when the edit is made.
    bool PostEdit(int32 from, int32 to, const char* text);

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
    // Replaces [from, to) by `text` (caret after it) and tells the bridge.
    void _Replace(int32 from, int32 to, const std::string& text);
    void _SetCaret(int32 offset);

    std::string fText;
    int32 fCaret = 0;
    float fDivider;
    float fScroll = 0; // how far the text is scrolled left in its box
    std::unique_ptr<BMessage> fModification;
};
