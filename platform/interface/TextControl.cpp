// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/TextControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/Message.h"
#include "interface/AccessibleHooks.h"
#include "interface/ControlLook.h"
#include "interface/Region.h"
#include "interface/Window.h"
#include "kernel/OS.h"

namespace look = BPrivate::look;

namespace
{

// Between the box's edge and the text.
constexpr float kTextInset = 3;
// Applies only when there is a label; without one the divider stays 0 and the box spans the whole
// view.
constexpr float kLabelGap = 6;

// Offsets in this class count bytes, while carets and edits must sit between characters; this test
// is what tells the two apart.
bool continuation_byte(char c)
{
    // UTF-8 continuation bytes have the bit form 10xxxxxx, so masking with 0xC0 leaves exactly
    // 0x80.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character before `offset`, and the end of the one at it.
int32 previous_char(const std::string& text, int32 offset)
{
    // The loop condition does the stepping, so at least one byte is passed unless `offset` is 0.
    // In the bytes 61 C3 A9, starting from 3, it reads A9 at 2, then C3 at 1, and returns 1.
    int32 at = offset;
    while (at > 0 && continuation_byte(text[size_t(--at)])) {
    }
    return at;
}

int32 next_char(const std::string& text, int32 offset)
{
    int32 at = offset;
    int32 size = int32(text.size());
    // Steps over the lead byte before looking for continuation bytes; at the end of the text the
    // offset comes back unchanged.
    if (at < size)
        at++;
    while (at < size && continuation_byte(text[size_t(at)]))
        at++;
    return at;
}

// What an edit from outside may insert: whole UTF-8 characters, and no
// control codes (the field holds one line).
bool insertable(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes must follow; 4 marks a byte that cannot
        // start a character. C3 A9 gives 1, so both bytes are needed.
        size_t extra = lead < 0x80                    ? 0
                       : lead >= 0xC2 && lead <= 0xDF ? 1
                       : lead >= 0xE0 && lead <= 0xEF ? 2
                       : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                      : 4;
        // `i` is below the size here, so the subtraction cannot wrap. A lone C3 at the end leaves
        // 1 byte for 1 extra, and 1 <= 1 refuses it before the loop below could read past the
        // text.
        if (extra == 4 || (extra == 0 && (lead < 0x20 || lead == 0x7F)) || text.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; k++) {
            if (!continuation_byte(text[i + k]))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// An edit posted by PostEdit: "from", "to" (bytes) and "text".
constexpr uint32 kMsgEdit = four_cc("_TCE");

} // namespace

// The caret starts behind the initial text without telling the bridge, and the scroll stays 0, so
// a long text first shows its beginning.
BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
                           BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
    , fText(text != nullptr ? text : "")
    , fCaret(int32(fText.size()))
    , fDivider(0)
{
    // Rounded up to a whole pixel: a label 40.3 wide gives a divider of 41 + 6 = 47.
    if (label != nullptr && label[0] != '\0')
        fDivider = std::ceil(StringWidth(label)) + kLabelGap;
}

BTextControl::~BTextControl() = default;

BRect BTextControl::_Box() const
{
    BRect bounds = Bounds();
    // A divider wider than the view is limited here, not in the field, so the box reappears at the
    // wanted place once the view is wide enough.
    bounds.left = std::min(bounds.right, bounds.left + fDivider);
    return bounds;
}

// `offset` must be a character boundary within the text: substr throws past the end, and a split
// character has no meaningful width.
float BTextControl::_XOf(int32 offset) const
{
    std::string before = fText.substr(0, size_t(offset));
    // The 2 stands for the two one-pixel frames Draw puts around the box. With the box at 47, a
    // prefix 30 wide and a scroll of 10, x is 47 + 2 + 3 + 30 - 10 = 72. Draw, MouseDown,
    // CharacterFrame and _ShowCaret depend on this same sum.
    return _Box().left + 2 + kTextInset + StringWidth(before.c_str()) - fScroll;
}

void BTextControl::Draw(BRect)
{
    bool enabled = IsEnabled();
    BRect bounds = Bounds();
    if (const char* text = Label(); text != nullptr)
        look::label(this, text, BPoint(bounds.left, look::baseline(this, bounds)), enabled);

    BRect box = _Box();
    look::edge(this, box, look::shadow(), look::shine());
    // The second frame shows the focus or the sunken edge. Both take one pixel, so the text does
    // not move when the focus changes.
    BRect inner = box.InsetByCopy(1, 1);
    if (ShowsFocus())
        look::focus_frame(this, inner);
    else
        look::edge(this, inner, look::dark_shadow(), look::panel());
    inner.InsetBy(1, 1);
    SetHighColor(enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : look::panel());
    FillRect(inner);

    // The text, clipped to the inside of the box.
    PushState();
    // The clipping lasts until PopState, so it also cuts off a caret or text scrolled beyond the
    // box.
    BRegion clip(inner);
    ConstrainClippingRegion(&clip);
    float baseline = look::baseline(this, box);
    // Must start at the same x as _XOf(0), or clicks and the caret would drift away from the drawn
    // characters.
    look::label(this, fText.c_str(), BPoint(inner.left + kTextInset - fScroll, baseline), enabled);
    if (ShowsFocus()) {
        float x = std::floor(_XOf(fCaret));
        font_height metrics;
        GetFontHeight(&metrics);
        SetHighColor(look::text(true));
        StrokeLine(BPoint(x, baseline - std::ceil(metrics.ascent)),
                   BPoint(x, baseline + std::ceil(metrics.descent) - 1));
    }
    PopState();
}

void BTextControl::MouseDown(BPoint where)
{
    if (!IsEnabled())
        return;
    MakeFocus(true);
    // The caret goes to the character boundary nearest to the click.
    int32 best = 0;
    // Measures every boundary from the start of the text. With boundaries at 10, 18 and 26, a
    // click at 15 picks 18; a click at 14 is equally far from two and keeps the earlier one, as
    // the comparison is strict.
    float bestDistance = std::fabs(where.x - _XOf(0));
    for (int32 at = 0; at < int32(fText.size());) {
        at = next_char(fText, at);
        float distance = std::fabs(where.x - _XOf(at));
        if (distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
    }
    _SetCaret(best);
    _ShowCaret();
    Invalidate();
}

void BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
    // The length test also protects the read of bytes[0] below.
    if (!IsEnabled() || numBytes <= 0) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // Unsigned, so that UTF-8 lead bytes such as C3 compare as above 0x20 and not as negative
    // numbers.
    auto first = static_cast<unsigned char>(bytes[0]);
    int32 size = int32(fText.size());
    bool changed = false;
    if (numBytes == 1 && first == B_BACKSPACE) {
        // At the start of the text the key is still used up here, but nothing changed, so no
        // modification message goes out.
        if (fCaret > 0) {
            _Replace(previous_char(fText, fCaret), fCaret, "");
            changed = true;
        }
    } else if (numBytes == 1 && first == B_DELETE) {
        if (fCaret < size) {
            _Replace(fCaret, next_char(fText, fCaret), "");
            changed = true;
        }
    } else if (numBytes == 1 && first == B_LEFT_ARROW) {
        _SetCaret(previous_char(fText, fCaret));
    } else if (numBytes == 1 && first == B_RIGHT_ARROW) {
        _SetCaret(next_char(fText, fCaret));
    } else if (numBytes == 1 && first == B_HOME) {
        _SetCaret(0);
    } else if (numBytes == 1 && first == B_END) {
        _SetCaret(size);
    } else if (first >= 0x20 && first != B_DELETE) {
        // A character (the key's UTF-8 bytes), never a control code.
        _Replace(fCaret, fCaret, std::string(bytes, size_t(numBytes)));
        changed = true;
    } else if (numBytes == 1 && first == B_ENTER) {
        Invoke();
        return;
    } else {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // The scroll is worked out from the new text and caret, so this has to follow the edits above.
    _ShowCaret();
    Invalidate();
    if (changed)
        _Modified();
}

void BTextControl::MessageReceived(BMessage* message)
{
    // PostEdit's message arrives here on the window's thread; anything else belongs to the base
    // class.
    if (message->what != kMsgEdit) {
        BControl::MessageReceived(message);
        return;
    }
    int32 from = -1, to = -1;
    const char* text = nullptr;
    // The text may have changed since the edit was asked for.
    if (message->FindInt32("from", &from) != B_OK || message->FindInt32("to", &to) != B_OK ||
        message->FindString("text", &text) != B_OK || !IsEnabled() || !IsCharacterRange(from, to))
        return;
    _Replace(from, to, text);
    _ShowCaret();
    Invalidate();
    _Modified();
}

// True means only that the edit was queued. It can still be dropped on arrival, for instance when
// the text has become shorter than `to`.
bool BTextControl::PostEdit(int32 from, int32 to, const char* text)
{
    BWindow* window = Window();
    // Null counts as an empty text, which makes the edit a plain deletion.
    std::string inserted = text != nullptr ? text : "";
    if (window == nullptr || !IsEnabled() || !IsCharacterRange(from, to) || !insertable(inserted))
        return false;
    BMessage edit(kMsgEdit);
    edit.AddInt32("from", from);
    edit.AddInt32("to", to);
    edit.AddString("text", inserted.c_str());
    return window->PostMessage(&edit, this) == B_OK;
}

bool BTextControl::IsCharacterRange(int32 from, int32 to) const
{
    // The end is tested first because there is no byte to examine there.
    auto starts_character = [&](int32 at) {
        return at == int32(fText.size()) || !continuation_byte(fText[size_t(at)]);
    };
    // The limits come before the lambda calls, which index the text. For the two bytes of "é", [0,
    // 2) passes and [0, 1) fails; an empty range at a boundary passes and stands for an insertion
    // point.
    return from >= 0 && from <= to && to <= int32(fText.size()) && starts_character(from) &&
           starts_character(to);
}

bool BTextControl::SetCaretOffset(int32 offset)
{
    if (!IsCharacterRange(offset, offset))
        return false;
    _SetCaret(offset);
    _ShowCaret();
    Invalidate();
    return true;
}

bool BTextControl::CharacterFrame(int32 offset, BRect* frame) const
{
    // The end is a valid caret place but has no character to frame.
    if (offset < 0 || offset >= int32(fText.size()))
        return false;
    BRect inner = _Box().InsetByCopy(2, 2);
    float left = _XOf(offset);
    // At least one pixel wide, even for a character that adds no width. BRect includes its right
    // edge, so x from 50 to 58 gives 50 to 57. The frame is not clipped and may lie outside the
    // box when the text is scrolled.
    float right = std::max(left + 1, _XOf(next_char(fText, offset)));
    *frame = BRect(left, inner.top, right - 1, inner.bottom);
    return true;
}

// The range must already be whole characters within the text. Callers then scroll, repaint and,
// for user edits, call _Modified.
void BTextControl::_Replace(int32 from, int32 to, const std::string& text)
{
    // Copied before the replacement, since the bridge is told what was removed.
    std::string removed = fText.substr(size_t(from), size_t(to - from));
    fText.replace(size_t(from), size_t(to - from), text);
    if (removed != text)
        BPrivate::accessible_notify_edit(Window(), this, from, removed.c_str(), text.c_str());
    _SetCaret(from + int32(text.size()));
}

// Checks, scrolls and repaints nothing: callers pass a character boundary and follow up with
// _ShowCaret and Invalidate.
void BTextControl::_SetCaret(int32 offset)
{
    if (offset == fCaret)
        return;
    fCaret = offset;
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Caret);
}

void BTextControl::_Modified()
{
    if (fModification == nullptr)
        return;
    // A fresh copy for each send, or "when" and "source" would pile up in the stored message.
    BMessage copy(*fModification);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    (void)Messenger().SendMessage(&copy);
}

void BTextControl::_ShowCaret()
{
    // For a right limit of 100 and a caret at 108, the scroll grows by 8. For a left limit of 52,
    // a caret at 40 and a scroll of 20, it drops by 12 to 8. In between, nothing moves.
    BRect inner = _Box().InsetByCopy(2 + kTextInset, 2);
    float x = _XOf(fCaret);
    if (x > inner.right)
        fScroll += x - inner.right;
    else if (x < inner.left)
        fScroll = std::max(0.0f, fScroll - (inner.left - x));
}

void BTextControl::FrameResized(float width, float height)
{
    BView::FrameResized(width, height);
    // Starting again from 0 keeps a widened box from holding on to a scroll it no longer needs.
    fScroll = 0;
    _ShowCaret();
    Invalidate();
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr)
        *width = fDivider + std::ceil(StringWidth("0000000000")) + 2 * (2 + kTextInset);
    if (height != nullptr)
        *height = look::line_height(this) + 8;
}

void BTextControl::SetText(const char* text)
{
    // Copied first, so `text` may point into the current text, as Text() does.
    std::string replaced = text != nullptr ? text : "";
    _Replace(0, int32(fText.size()), replaced);
    fScroll = 0;
    _ShowCaret();
    Invalidate();
}

void BTextControl::SetDivider(float divider)
{
    fDivider = std::max(0.0f, divider);
    Invalidate();
}

void BTextControl::SetModificationMessage(BMessage* message)
{
    // Deletes the previous message, so pointers from ModificationMessage() end here. Null stops
    // the notifications.
    fModification.reset(message);
}
