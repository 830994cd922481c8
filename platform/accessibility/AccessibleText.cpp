// SPDX-License-Identifier: GPL-3.0-or-later
// The text of labels, text views and text fields as a reader moves
// through it: by character, word, sentence, line (the lines as wrapped)
// and paragraph; where each character is drawn; the reader's caret; and a
// text field's edits.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "accessibility/AccessibleTree.h"
#include "accessibility/AccessibleViews.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"
#include "interface/TextView.h"

namespace accessibility
{

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts
// once, at its lead byte: "aé" is 61 C3 A9 and gives 2. Offsets passed in and out of the node
// functions below are in these characters, while the views are asked in bytes.
int32 utf8_length(const std::string& text)
{
    int32 count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// The inverse of utf8_length: the byte where a character starts. In "aéb", character 2 is at byte
// 3. Zero or less gives 0, and a character past the last gives the size of the text, so the result
// can be used as an end.
size_t utf8_offset(const std::string& text, int32 character)
{
    if (character <= 0)
        return 0;
    int32 seen = 0;
    for (size_t i = 0; i < text.size(); i++) {
        // `seen` goes up only on lead bytes, because the test before && skips continuation bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == character)
            return i;
    }
    return text.size();
}

std::string node_text(const Node& node)
{
    // A node with an item has no text here, even when its view does.
    if (node.item >= 0)
        return "";
    if (BTextView* text = as<BTextView>(node))
        return text->Text();
    if (BStringView* label = as<BStringView>(node))
        return label->Text();
    if (BTextControl* field = as<BTextControl>(node))
        return field->Text();
    return "";
}

namespace
{

bool word_byte(char c)
{
    auto byte = static_cast<unsigned char>(c);
    // Every byte of a multibyte character counts as part of a word, so a word boundary cannot
    // split one. The unsigned cast matters too: isalnum is undefined for negative values.
    return byte >= 0x80 || isalnum(byte) || c == '\'';
}

bool space_byte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A sentence ends after its stop followed by a space (or the end), or at a
// line feed.
bool sentence_ends_at(const std::string& text, size_t at)
{
    if (at == 0 || at > text.size())
        return false;
    char before = text[at - 1];
    if (before == '\n')
        return true;
    // The following space is what keeps "3.14" in one sentence.
    bool stop = before == '.' || before == '!' || before == '?';
    return stop && (at == text.size() || space_byte(text[at]));
}

struct ByteRange {
    size_t start;
    size_t end;
};

// In "hi, you", byte 2 is the comma, so the search moves on to 4 and gives {4, 7}. In "hi!", byte
// 3 has no word after it, so the search goes back and gives {0, 2}.
ByteRange word_at(const std::string& text, size_t at)
{
    size_t size = text.size();
    if (at >= size || !word_byte(text[at])) {
        // Between words: the next one, else the last one before.
        size_t next = at;
        while (next < size && !word_byte(text[next]))
            next++;
        if (next < size)
            at = next;
        else {
            while (at > 0 && !word_byte(text[at - 1]))
                at--;
            // No word byte anywhere in the text: an empty range at its end.
            if (at == 0)
                return {size, size};
            at--;
        }
    }
    size_t start = at, end = at;
    while (start > 0 && word_byte(text[start - 1]))
        start--;
    while (end < size && word_byte(text[end]))
        end++;
    return {start, end};
}

// Walks back to the previous sentence's end, skips the spaces there, then walks forward to the
// next end. In "Hi. Yo.", bytes 3 and 4 both give {4, 7}: the space between belongs to the
// sentence after it.
ByteRange sentence_at(const std::string& text, size_t at)
{
    size_t start = std::min(at, text.size());
    while (start > 0 && !sentence_ends_at(text, start))
        start--;
    while (start < text.size() && space_byte(text[start]))
        start++;
    size_t end = std::max(start, at);
    // Right after a line feed the start itself counts as a sentence end, so without `end == start`
    // the range would stop there, empty.
    while (end < text.size() && (end == start || !sentence_ends_at(text, end)))
        end++;
    // A line feed ends the sentence without being in it.
    if (end > start && text[end - 1] == '\n')
        end--;
    return {start, end};
}

// The line at `at`, its line feed included: from `starts` (the first bytes
// of wrapped lines) when given, else between line feeds.
ByteRange line_at(const std::string& text, const std::vector<int32>& starts, size_t at)
{
    if (!starts.empty()) {
        auto after = std::upper_bound(starts.begin(), starts.end(), int32(at));
        size_t line = after == starts.begin() ? 0 : size_t(after - starts.begin()) - 1;
        size_t start = size_t(starts[line]);
        size_t end = line + 1 < starts.size() ? size_t(starts[line + 1]) : text.size();
        return {std::min(start, text.size()), std::min(end, text.size())};
    }
    // The search begins one byte before `at`, so a line feed at `at` belongs to the line it ends:
    // in "ab\ncd", byte 2 gives {0, 3} and byte 3 gives {3, 5}. At 0 there is nothing before, and
    // at - 1 would wrap around.
    size_t start = at == 0 ? 0 : text.rfind('\n', at - 1);
    start = start == std::string::npos || at == 0 ? 0 : start + 1;
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    return {start, end};
}

int32 characters_before(const std::string& text, size_t byte)
{
    return utf8_length(text.substr(0, std::min(byte, text.size())));
}

// The first line of a text view shown at the top: where a reader's caret
// is in a text that has none of its own.
int32 top_line(const BTextView* text)
{
    float top = text->Bounds().top - text->TextRect().top;
    int32 line = 0;
    while (line + 1 < text->CountLines() && text->TextHeight(0, line) <= top)
        line++;
    return line;
}

} // namespace

// Takes and returns characters but searches in bytes. In "é b", the word at character 2 is found
// at bytes {3, 4} and returned as {2, 3}.
TextRange text_unit_at(const std::string& text, const std::vector<int32>& lineStarts, TextUnit unit,
                       int32 offset)
{
    int32 length = utf8_length(text);
    // An offset equal to the length is valid, as a caret can stand after the last character; the
    // Character unit is then empty.
    if (offset < 0 || offset > length)
        return TextRange();
    if (unit == TextUnit::Character)
        return {offset, std::min(offset + 1, length)};
    size_t at = utf8_offset(text, offset);
    ByteRange bytes{at, at};
    switch (unit) {
    case TextUnit::Word:
        bytes = word_at(text, at);
        break;
    case TextUnit::Sentence:
        bytes = sentence_at(text, at);
        break;
    case TextUnit::Line:
        bytes = line_at(text, lineStarts, at);
        break;
    case TextUnit::Paragraph:
        // Without line starts, line_at splits at line feeds alone, so wrapping does not divide a
        // paragraph.
        bytes = line_at(text, {}, at);
        break;
    case TextUnit::Character:
        break;
    }
    return {characters_before(text, bytes.start), characters_before(text, bytes.end)};
}

TextRange node_text_unit(const Node& node, TextUnit unit, int32 offset)
{
    // Stays empty for anything but a text view, whose lines then end at line feeds.
    std::vector<int32> starts;
    if (BTextView* view = as<BTextView>(node); view != nullptr && node.item < 0) {
        for (int32 line = 0; line < view->CountLines(); line++)
            starts.push_back(view->OffsetAt(line));
    }
    return text_unit_at(node_text(node), starts, unit, offset);
}

bool node_character_frame(const Node& node, int32 offset, BRect* frame)
{
    std::string text = node_text(node);
    if (node.item >= 0 || offset < 0 || offset >= utf8_length(text))
        return false;
    size_t at = utf8_offset(text, offset);
    size_t next = utf8_offset(text, offset + 1);
    if (BTextControl* field = as<BTextControl>(node))
        return field->CharacterFrame(int32(at), frame);
    BView* view = node.view;
    // A line feed has no width of its own; the frames below widen it to one pixel so that it can
    // still be hit.
    float width = text[at] == '\n' ? 0 : view->StringWidth(text.c_str() + at, int32(next - at));
    if (BTextView* lines = as<BTextView>(node)) {
        int32 line = lines->LineAt(int32(at));
        size_t start = size_t(lines->OffsetAt(line));
        BRect rect = lines->TextRect();
        // Measured from the start of the wrapped line, not of the text. BRect edges are inclusive,
        // hence the - 1 on the right and bottom: 8 wide at x 10 ends at 17.
        float x = rect.left + view->StringWidth(text.c_str() + start, int32(at - start));
        float y = rect.top + lines->TextHeight(0, line - 1);
        *frame = BRect(x, y, x + std::max(width, 1.0f) - 1, y + lines->LineHeight() - 1);
        return true;
    }
    if (BStringView* label = as<BStringView>(node)) {
        BRect bounds = view->Bounds();
        float x = bounds.left;
        if (label->Alignment() != B_ALIGN_LEFT) {
            // Width() is right minus left, one less than the pixels covered. Centred text with 15
            // pixels free starts 7 in, rounded down to a whole pixel.
            float free = bounds.Width() + 1 - view->StringWidth(text.c_str());
            x += std::floor(label->Alignment() == B_ALIGN_RIGHT ? free : free / 2);
        }
        x += view->StringWidth(text.c_str(), int32(at));
        *frame = BRect(x, bounds.top, x + std::max(width, 1.0f) - 1, bounds.bottom);
        return true;
    }
    return false;
}

// Tries each character's frame in turn, and each try walks the text again, so the cost grows
// faster than the length. Gives -1 when no frame holds the point, or at the first character that
// has no frame.
int32 node_offset_at(const Node& node, BPoint where)
{
    int32 length = utf8_length(node_text(node));
    // The character whose frame holds the point, on its line.
    for (int32 offset = 0; offset < length; offset++) {
        BRect frame;
        if (!node_character_frame(node, offset, &frame))
            return -1;
        if (frame.Contains(where))
            return offset;
    }
    return -1;
}

// A text field's caret is a byte offset, turned into characters by counting those before it. A
// text view answers with the first character of its top line, and other nodes with 0.
int32 node_caret(const Node& node)
{
    if (BTextControl* field = as<BTextControl>(node); field != nullptr && node.item < 0)
        return utf8_length(std::string(field->Text(), size_t(field->CaretOffset())));
    BTextView* text = as<BTextView>(node);
    if (text == nullptr || node.item >= 0)
        return 0;
    std::string all = text->Text();
    return utf8_length(all.substr(0, size_t(text->OffsetAt(top_line(text)))));
}

bool node_set_caret(const Node& node, int32 offset)
{
    if (BTextControl* field = as<BTextControl>(node); field != nullptr && node.item < 0) {
        std::string all = field->Text();
        return offset >= 0 && offset <= utf8_length(all) &&
               field->SetCaretOffset(int32(utf8_offset(all, offset)));
    }
    BTextView* text = as<BTextView>(node);
    if (text == nullptr || node.item >= 0 || offset < 0)
        return false;
    std::string all = text->Text();
    if (offset > utf8_length(all))
        return false;
    // A text view has no caret to move, so it scrolls instead; node_caret then reports the start
    // of the top line, which need not be this offset.
    text->ScrollToOffset(int32(utf8_offset(all, offset)));
    return true;
}

bool node_edit_text(const Node& node, int32 start, int32 end, const std::string& text)
{
    BTextControl* field = as<BTextControl>(node);
    if (field == nullptr || node.item >= 0)
        return false;
    std::string all = field->Text();
    int32 length = utf8_length(all);
    // A negative or too large end means the end of the text, settled before start is checked
    // against it. In "café", 3 to -1 becomes characters 3 to 4, bytes 3 to 5. Equal start and end
    // name an empty span, a place to insert.
    if (end < 0 || end > length)
        end = length;
    if (start < 0 || start > end)
        return false;
    return field->PostEdit(int32(utf8_offset(all, start)), int32(utf8_offset(all, end)),
                           text.c_str());
}

} // namespace accessibility
