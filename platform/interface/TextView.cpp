// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/TextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interface/ControlLook.h"
#include "interface/ScrollBar.h"
#include "interface/ScrollView.h"

namespace look = BPrivate::look;

namespace
{

// A carriage return is not a space here: wrapping treats it as part of a word, and Draw trims it
// from the line's end.
bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

// The end of the UTF-8 character that starts at `at`.
int32 next_char(const std::string& text, int32 at, int32 end)
{
    // Moves on by at least one byte whatever the bytes are, which lets the loops in _WrapParagraph
    // end.
    at++;
    while (at < end && (uint8(text[size_t(at)]) & 0xc0) == 0x80)
        at++;
    return at;
}

} // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fTextRect(textRect)
    , fWrappedWidth(frame.Width())
{
    SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
    SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
    _Wrap();
}

BTextView::~BTextView() = default;

void BTextView::AttachedToWindow()
{
    // Picks up a width change made since the last wrap. The bar is fitted again below because
    // _FollowWidth returns early when the width is the same.
    _FollowWidth();
    _UpdateScrollBar();
}

void BTextView::SetText(const char* text)
{
    SetText(text, text != nullptr ? int32(strlen(text)) : 0);
}

// `length` may exceed the string, as copying stops at the first zero byte. Null or a length of 0
// or less empties the text.
void BTextView::SetText(const char* text, int32 length)
{
    std::string value;
    if (text != nullptr && length > 0)
        value.assign(text, strnlen(text, size_t(length)));
    // The same text again costs no wrap or repaint and is not announced.
    if (value == fText)
        return;
    fText = std::move(value);
    // fLines holds byte offsets into fText, so it must be rebuilt before anything uses the new
    // text.
    _Wrap();
    Invalidate();
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Text);
}

void BTextView::SetWordWrap(bool wrap)
{
    if (wrap == fWrap)
        return;
    fWrap = wrap;
    _Wrap();
    Invalidate();
}

void BTextView::SetTextRect(BRect rect)
{
    fTextRect = rect;
    // The new rectangle fits the present width; without this, _FollowWidth could add an older
    // width change to it.
    fWrappedWidth = Bounds().Width();
    _Wrap();
    Invalidate();
}

void BTextView::SetFont(const BFont* font, uint32 mask)
{
    // The font goes first because _Wrap measures with it.
    BView::SetFont(font, mask);
    _Wrap();
    Invalidate();
}

void BTextView::_Wrap()
{
    font_height height;
    GetFontHeight(&height);
    fLineHeight = std::ceil(height.ascent + height.descent + height.leading);
    fLines.clear();
    // BRect edges are inclusive: a rectangle from 0 to 99 has Width() 99 but holds 100 pixels.
    float width = fTextRect.Width() + 1;
    int32 end = int32(fText.size());
    int32 start = 0;
    // Runs at least once, so an empty text still has one line. "a\n" yields two: offset 0 with
    // length 1, and offset 2 with length 0.
    while (true) {
        size_t feed = fText.find('\n', size_t(start));
        int32 stop = feed == std::string::npos ? end : int32(feed);
        _WrapParagraph(start, stop, width);
        if (feed == std::string::npos)
            break;
        start = stop + 1;
    }
    _UpdateScrollBar();
}

void BTextView::_WrapParagraph(int32 start, int32 end, float width)
{
    // An empty paragraph needs its own entry, since the loop below would add none.
    if (!fWrap || start == end) {
        fLines.push_back(Line{start, end - start});
        return;
    }
    const char* text = fText.c_str();
    int32 line = start;
    while (line < end) {
        // Take words while they fit; spaces after the last one hang over
        // the edge.
        int32 fits = line;
        int32 at = line;
        // With 8 columns of equal width, "one two three" takes "one" (3) and " two" (7), but "
        // three" would reach 13. The space after "two" is added further down, giving offset 0 with
        // length 8, and the next line starts at 8.
        while (at < end) {
            int32 wordEnd = at;
            while (wordEnd < end && is_space(fText[size_t(wordEnd)]))
                wordEnd++;
            while (wordEnd < end && !is_space(fText[size_t(wordEnd)]))
                wordEnd++;
            if (StringWidth(text + line, wordEnd - line) > width)
                break;
            fits = wordEnd;
            at = wordEnd;
        }
        if (fits == line) {
            // Not even one word fits: break it after its last hyphen that
            // fits (zone lists such as "Caz006-508-509-" read best so)...
            int32 word = line;
            while (word < end && is_space(fText[size_t(word)]))
                word++;
            // Starting two bytes in keeps a word's leading hyphen from being split off alone. In
            // "508-509-510" with room for 9, breaks at 4 and 8 are tried, both fit, and the line
            // becomes "508-509-".
            for (int32 next = word + 2; next < end && !is_space(fText[size_t(next)]); next++) {
                // A break comes only after the last of several hyphens in a row.
                if (fText[size_t(next - 1)] != '-' || fText[size_t(next)] == '-')
                    continue;
                if (StringWidth(text + line, next - line) > width)
                    break;
                fits = next;
            }
        }
        if (fits == line) {
            // ...or, without one, between characters, at least one
            // character a line.
            fits = next_char(fText, line, end);
            for (int32 next = fits; next < end; next = next_char(fText, next, end)) {
                int32 after = next_char(fText, next, end);
                if (StringWidth(text + line, after - line) > width)
                    break;
                fits = after;
            }
        }
        // Spaces at the break stay with this line, so the next one starts with a word and the
        // lines cover the paragraph without gaps.
        while (fits < end && is_space(fText[size_t(fits)]))
            fits++;
        fLines.push_back(Line{line, fits - line});
        line = fits;
    }
}

void BTextView::_FollowWidth()
{
    float width = Bounds().Width();
    if (width == fWrappedWidth)
        return;
    // Only the right edge moves: a view going from 200 to 240 widens the rectangle by 40.
    fTextRect.right += width - fWrappedWidth;
    fWrappedWidth = width;
    _Wrap();
    Invalidate();
}

void BTextView::FrameResized(float, float)
{
    _FollowWidth();
    // A change of height alone does not wrap the text again but still alters how far it scrolls.
    _UpdateScrollBar();
}

float BTextView::LineHeight(int32) const
{
    return fLineHeight;
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
    startLine = std::max(startLine, int32(0));
    endLine = std::min(endLine, CountLines() - 1);
    return endLine >= startLine ? float(endLine - startLine + 1) * fLineHeight : 0;
}

int32 BTextView::OffsetAt(int32 line) const
{
    if (line < 0)
        return 0;
    if (line >= CountLines())
        return TextLength();
    return fLines[size_t(line)].offset;
}

int32 BTextView::LineAt(int32 offset) const
{
    auto after =
        std::upper_bound(fLines.begin(), fLines.end(), offset,
                         [](int32 value, const Line& line) { return value < line.offset; });
    return std::max(int32(0), int32(after - fLines.begin()) - 1);
}

float BTextView::_ContentHeight() const
{
    // As much space below the text as above it.
    float inset = std::max(0.0f, fTextRect.top);
    return fTextRect.top + TextHeight(0, CountLines() - 1) + inset;
}

float BTextView::_MaxScroll() const
{
    // With a content height of 128 and bounds 99 high, which is 100 pixels, the limit is 28.
    // Content that fits gives 0.
    return std::max(0.0f, _ContentHeight() - (Bounds().Height() + 1));
}

void BTextView::_UpdateScrollBar()
{
    BPrivate::fit_vertical_bar(this, _ContentHeight(), fLineHeight);
}

void BTextView::ScrollTo(BPoint where)
{
    // The view moves first, so that the follow-up call sees the new position.
    BView::ScrollTo(where);
    BPrivate::follow_vertical_scroll(this);
}

void BTextView::_ScrollWithin(float y)
{
    // Lets callers pass positions beyond either end.
    y = std::clamp(std::round(y), 0.0f, _MaxScroll());
    ScrollTo(BPoint(Bounds().left, y));
}

void BTextView::ScrollToOffset(int32 offset)
{
    // A line already in full view causes no scrolling. With bounds from 100 to 199 and a 12-pixel
    // line at 196, the bottom is 207, so the view scrolls to 207 - 99 = 108.
    float top = fTextRect.top + float(LineAt(offset)) * fLineHeight;
    BRect bounds = Bounds();
    if (top < bounds.top)
        _ScrollWithin(top);
    else if (top + fLineHeight - 1 > bounds.bottom)
        _ScrollWithin(top + fLineHeight - 1 - bounds.Height());
}

void BTextView::Draw(BRect updateRect)
{
    // Lines must match the current width before they are drawn. The _Wrap this may cause does not
    // repeat at the next draw, as the width is then recorded.
    _FollowWidth();
    if (fLines.empty() || fLineHeight <= 0)
        return;
    int32 first = int32(std::floor((updateRect.top - fTextRect.top) / fLineHeight));
    int32 last = int32(std::floor((updateRect.bottom - fTextRect.top) / fLineHeight));
    first = std::max(first, int32(0));
    last = std::min(last, CountLines() - 1);
    SetDrawingMode(B_OP_OVER);
    for (int32 i = first; i <= last; i++) {
        const Line& line = fLines[size_t(i)];
        int32 length = line.length;
        // Drops the hanging spaces, and the carriage return left when lines end in CR LF.
        while (length > 0 && (is_space(fText[size_t(line.offset + length - 1)]) ||
                              fText[size_t(line.offset + length - 1)] == '\r'))
            length--;
        if (length == 0)
            continue;
        float top = fTextRect.top + float(i) * fLineHeight;
        BRect row(fTextRect.left, top, fTextRect.right, top + fLineHeight - 1);
        DrawString(fText.c_str() + line.offset, length,
                   BPoint(fTextRect.left, look::baseline(this, row)));
    }
    SetDrawingMode(B_OP_COPY);
}

void BTextView::MouseDown(BPoint)
{
    if (fSelectable && !IsFocus())
        MakeFocus(true);
}

void BTextView::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    BPrivate::scroll_view_focus_changed(this, focus);
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes != 1) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // Keeps one line of the old page in sight, and moves at least one line in a very low view.
    float page = std::max(fLineHeight, Bounds().Height() + 1 - fLineHeight);
    float y = Bounds().top;
    switch (bytes[0]) {
    case B_UP_ARROW:
        _ScrollWithin(y - fLineHeight);
        break;
    case B_DOWN_ARROW:
        _ScrollWithin(y + fLineHeight);
        break;
    case B_PAGE_UP:
        _ScrollWithin(y - page);
        break;
    case B_PAGE_DOWN:
        _ScrollWithin(y + page);
        break;
    case B_HOME:
        _ScrollWithin(0);
        break;
    case B_END:
        _ScrollWithin(_MaxScroll());
        break;
    default:
        BView::KeyDown(bytes, numBytes);
        break;
    }
}
