// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/TextControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/Region.h"
#include "interface/Window.h"
#include "kernel/OS.h"

namespace look = BPrivate::look;

namespace
{

// Between the box's edge and the text.
constexpr float kTextInset = 3;
constexpr float kLabelGap = 6;

bool continuation_byte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character before `offset`, and the end of the one at it.
int32 previous_char(const std::string& text, int32 offset)
{
    int32 at = offset;
    while (at > 0 && continuation_byte(text[size_t(--at)])) {
    }
    return at;
}

int32 next_char(const std::string& text, int32 offset)
{
    int32 at = offset;
    int32 size = int32(text.size());
    if (at < size)
        at++;
    while (at < size && continuation_byte(text[size_t(at)]))
        at++;
    return at;
}

} // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
                           BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
    , fText(text != nullptr ? text : "")
    , fCaret(int32(fText.size()))
    , fDivider(0)
{
    if (label != nullptr && label[0] != '\0')
        fDivider = std::ceil(StringWidth(label)) + kLabelGap;
}

BTextControl::~BTextControl() = default;

BRect BTextControl::_Box() const
{
    BRect bounds = Bounds();
    bounds.left = std::min(bounds.right, bounds.left + fDivider);
    return bounds;
}

float BTextControl::_XOf(int32 offset) const
{
    std::string before = fText.substr(0, size_t(offset));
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
    BRegion clip(inner);
    ConstrainClippingRegion(&clip);
    float baseline = look::baseline(this, box);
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
    float bestDistance = std::fabs(where.x - _XOf(0));
    for (int32 at = 0; at < int32(fText.size());) {
        at = next_char(fText, at);
        float distance = std::fabs(where.x - _XOf(at));
        if (distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
    }
    fCaret = best;
    _ShowCaret();
    Invalidate();
}

void BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
    if (!IsEnabled() || numBytes <= 0) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    auto first = static_cast<unsigned char>(bytes[0]);
    int32 size = int32(fText.size());
    bool changed = false;
    if (numBytes == 1 && first == B_BACKSPACE) {
        if (fCaret > 0) {
            int32 from = previous_char(fText, fCaret);
            fText.erase(size_t(from), size_t(fCaret - from));
            fCaret = from;
            changed = true;
        }
    } else if (numBytes == 1 && first == B_DELETE) {
        if (fCaret < size) {
            fText.erase(size_t(fCaret), size_t(next_char(fText, fCaret) - fCaret));
            changed = true;
        }
    } else if (numBytes == 1 && first == B_LEFT_ARROW) {
        fCaret = previous_char(fText, fCaret);
    } else if (numBytes == 1 && first == B_RIGHT_ARROW) {
        fCaret = next_char(fText, fCaret);
    } else if (numBytes == 1 && first == B_HOME) {
        fCaret = 0;
    } else if (numBytes == 1 && first == B_END) {
        fCaret = size;
    } else if (first >= 0x20 && first != B_DELETE) {
        // A character (the key's UTF-8 bytes), never a control code.
        fText.insert(size_t(fCaret), bytes, size_t(numBytes));
        fCaret += numBytes;
        changed = true;
    } else if (numBytes == 1 && first == B_ENTER) {
        Invoke();
        return;
    } else {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    _ShowCaret();
    Invalidate();
    if (changed)
        _Modified();
}

void BTextControl::_Modified()
{
    if (fModification == nullptr)
        return;
    BMessage copy(*fModification);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    (void)Messenger().SendMessage(&copy);
}

void BTextControl::_ShowCaret()
{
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
    fText = text != nullptr ? text : "";
    fCaret = int32(fText.size());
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
    fModification.reset(message);
}
