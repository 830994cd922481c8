// SPDX-License-Identifier: GPL-3.0-or-later
// Turning an extracted forecast product into readable paragraphs: the
// upper-case teletype text of old into mixed case, and today's mixed-case
// products, whose letters are left as they are written.
//
// Every step is one pass from left to right over the text, in place. The
// replacements never lengthen the text, so the write position never passes
// the read position, and the search goes on right after each replaced
// occurrence: text that a step produces is not looked at again by it.

#include <cstdint>
#include <cstring>

#include "weather/WWeather.h"

namespace
{

// Cuts the text where `marker` first occurs.
size_t cut_at(const char* text, size_t length, const char* marker)
{
    const void* hit = memmem(text, length, marker, strlen(marker));
    return hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - text) : length;
}

// Eight bytes at a time: a block without the byte that starts an
// occurrence is copied whole. Loads and stores go through memcpy, so the
// text needs no alignment and the byte order does not matter.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t load8(const char* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// Non-zero when one of the eight bytes of v equals c.
uint64_t has_byte(uint64_t v, char c)
{
    uint64_t x = v ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighBits;
}

// Non-zero when, at some position j of the eight, v has a and next (the
// eight bytes one further on) has b: "ab" occurs starting at j.
uint64_t has_pair(uint64_t v, uint64_t next, char a, char b)
{
    uint64_t x = (v ^ (kOnes * static_cast<unsigned char>(a))) |
                 (next ^ (kOnes * static_cast<unsigned char>(b)));
    return (x - kOnes) & ~x & kHighBits;
}

// Replaces every occurrence of `from` (two to four characters) by `to`,
// which is not longer.
template <size_t FromSize, size_t ToSize>
size_t replace_all(char* text, size_t length, const char (&from)[FromSize],
                   const char (&to)[ToSize])
{
    constexpr size_t fromLength = FromSize - 1;
    constexpr size_t toLength = ToSize - 1;
    static_assert(toLength <= fromLength, "a replacement must not lengthen the text");
    const char first = from[0];
    size_t read = 0;
    size_t write = 0;
    while (read < length) {
        // No occurrence can start in a block in which no byte is followed
        // by the pattern's second character.
        if (length - read >= 9) {
            uint64_t block = load8(text + read);
            if (has_pair(block, load8(text + read + 1), first, from[1]) == 0) {
                // The block is read before it is stored, and write <= read.
                memcpy(text + write, &block, 8);
                write += 8;
                read += 8;
                continue;
            }
        }
        char c = text[read];
        if (c == first && length - read >= fromLength &&
            memcmp(text + read + 1, from + 1, fromLength - 1) == 0) {
            memcpy(text + write, to, toLength);
            write += toLength;
            read += fromLength;
        } else {
            text[write++] = c;
            read++;
        }
    }
    return write;
}

// Removes the first "<" and everything after it up to and including the
// next line feed; without a line feed after it, to the end of the text.
size_t remove_markup_line(char* text, size_t length)
{
    char* lt = static_cast<char*>(memchr(text, '<', length));
    if (lt == nullptr)
        return length;
    size_t start = static_cast<size_t>(lt - text);
    const void* lf = memchr(lt, '\n', length - start);
    if (lf == nullptr)
        return start;
    size_t after = static_cast<size_t>(static_cast<const char*>(lf) - text) + 1;
    memmove(text + start, text + after, length - after);
    return length - (after - start);
}

// The eight bytes with the ASCII capitals in lower case; other bytes,
// those of UTF-8 sequences included, stay.
uint64_t lower8(uint64_t v)
{
    uint64_t seven = v & ~kHighBits;
    uint64_t aboveZ = seven + kOnes * (0x7F - 'Z');
    uint64_t fromA = seven + kOnes * (0x80 - 'A');
    uint64_t capital = (fromA ^ aboveZ) & ~v & kHighBits;
    return v | (capital >> 2);
}

// Non-zero when one of the eight bytes of v is an ASCII small letter.
uint64_t has_lower8(uint64_t v)
{
    uint64_t seven = v & ~kHighBits;
    uint64_t aboveZ = seven + kOnes * (0x7F - 'z');
    uint64_t fromA = seven + kOnes * (0x80 - 'a');
    return (fromA ^ aboveZ) & ~v & kHighBits;
}

// Lower case throughout, then upper case for the first character and for
// the one after every "\n", "-", ": " and ". ". The characters that decide
// are no letters, so one pass gives what the five passes in a row would.
void set_case(char* text, size_t length)
{
    char before = '\n'; // the first character is treated as a line's first
    char twoBefore = '\0';
    size_t i = 0;
    while (i < length) {
        // A block without "\n", "-", ":" or "." that follows none of them
        // and no ": " or ". " has no capital: it only goes to lower case.
        bool plainBefore = before != '\n' && before != '-' && before != ':' && before != '.' &&
                           !(before == ' ' && (twoBefore == ':' || twoBefore == '.'));
        if (length - i >= 8 && plainBefore) {
            uint64_t block = load8(text + i);
            if ((has_byte(block, '\n') | has_byte(block, '-') | has_byte(block, ':') |
                 has_byte(block, '.')) == 0) {
                block = lower8(block);
                memcpy(text + i, &block, 8);
                twoBefore = text[i + 6];
                before = text[i + 7];
                i += 8;
                continue;
            }
        }
        char c = text[i];
        bool capital = before == '\n' || before == '-' ||
                       (before == ' ' && (twoBefore == ':' || twoBefore == '.'));
        if (capital && c >= 'a' && c <= 'z')
            text[i] = static_cast<char>(c - 'a' + 'A');
        else if (!capital && c >= 'A' && c <= 'Z')
            text[i] = static_cast<char>(c - 'A' + 'a');
        twoBefore = before;
        before = c;
        i++;
    }
}

// A product ends at its "$$" line. The blank line before it is the usual
// form (cut by the steps that all products share); this takes the line
// without one too, and the line ends and spaces before it.
size_t cut_at_end_line(const char* text, size_t length)
{
    size_t from = 0;
    while (from < length) {
        const void* hit = memmem(text + from, length - from, "\n$$", 3);
        if (hit == nullptr)
            break;
        size_t lf = static_cast<size_t>(static_cast<const char*>(hit) - text);
        size_t after = lf + 3;
        if (after == length || text[after] == '\r' || text[after] == '\n' || text[after] == ' ') {
            length = lf;
            break;
        }
        from = lf + 1;
    }
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        length--;
    return length;
}

// Paragraph breaks and joined lines for a text with bare line feeds, as the
// CR LF steps give them for CR LF text: each "\n\n" (taken left to right)
// stays, every other line feed becomes a space.
size_t join_bare_lines(char* text, size_t length)
{
    size_t write = 0;
    size_t read = 0;
    while (read < length) {
        if (text[read] != '\n') {
            text[write++] = text[read++];
        } else if (read + 1 < length && text[read + 1] == '\n') {
            text[write++] = '\n';
            text[write++] = '\n';
            read += 2;
        } else {
            text[write++] = ' ';
            read++;
        }
    }
    return write;
}

bool is_lower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// A period name runs from its line's dot to the "..." before the period's
// text; names wrap onto a second line at most, and NWS lines are at most
// 69 characters.
constexpr size_t kLabelLimit = 140;

// The case that the upper-case rules give a period name at the start of a
// line: a capital first and after "-" (whose spaces go) and after ". " or
// ": ", small letters elsewhere.
void set_label_case(char* label, size_t length)
{
    bool capital = true;
    char mark = '\0'; // the last character that is not a space
    for (size_t i = 0; i < length; i++) {
        char c = label[i];
        if (c == ' ') {
            if (mark == '.' || mark == ':')
                capital = true;
            continue;
        }
        if (capital && is_lower(c))
            label[i] = static_cast<char>(c - 'a' + 'A');
        else if (!capital && is_upper(c))
            label[i] = static_cast<char>(c - 'A' + 'a');
        capital = c == '-';
        mark = c;
    }
}

// In a mixed-case text whose lines are joined (a period that began a line
// now follows a line feed or a space), gives each period name the case of
// the upper-case rules: ".TONIGHT...Clear." becomes ".Tonight...Clear.".
// A name starts with a capital right after its line's one dot and ends at
// "..."; headlines ("...WIND ADVISORY...") start with three dots and keep
// their letters, and so does a name holding small letters.
void set_period_labels(char* text, size_t length)
{
    for (size_t i = 0; i + 1 < length; i++) {
        bool lineStart = i == 0 || text[i - 1] == '\n' || text[i - 1] == ' ';
        if (text[i] != '.' || !lineStart || !is_upper(text[i + 1]))
            continue;
        size_t end = i + 1;
        bool named = false;
        while (end < length && end - i <= kLabelLimit) {
            char c = text[end];
            if (c == '.' && length - end >= 3 && text[end + 1] == '.' && text[end + 2] == '.') {
                named = true;
                break;
            }
            // A line feed, a small letter or the dot of another line: no name.
            if (c == '\n' || is_lower(c) || (c == '.' && text[end - 1] == ' '))
                break;
            end++;
        }
        if (!named)
            continue;
        set_label_case(text + i + 1, end - (i + 1));
        i = end + 2; // the period's text follows, not another name
    }
}

// The steps after the joining of lines, which every product goes through.
size_t clean_layout(char* text, size_t length)
{
    length = replace_all(text, length, "\n...", "\n");
    length = replace_all(text, length, "\n.", "\n"); // one leading dot of a line
    length = replace_all(text, length, "...", ": "); // a period's name and its text
    length = replace_all(text, length, " .", "\n");  // a period on a joined line
    length = replace_all(text, length, " -", "-");
    length = replace_all(text, length, "- ", "-");
    length = replace_all(text, length, "  ", " ");
    return remove_markup_line(text, length);
}

// Today's products: letters stay as written, period names become labels
// in the case the upper-case rules give, the "$$" line goes in whatever
// form, and bare line feeds are line ends too.
size_t clean_mixed(char* text, size_t length)
{
    bool crlf = memmem(text, length, "\r\n", 2) != nullptr;
    if (!crlf) {
        length = cut_at(text, length, "\n\n$$");
        length = cut_at(text, length, "\n\n=\n$$");
    }
    length = cut_at_end_line(text, length);
    if (crlf) {
        length = replace_all(text, length, "\r\n\r\n", "\n\n");
        length = replace_all(text, length, "\r\n", " ");
    } else {
        length = join_bare_lines(text, length);
    }
    set_period_labels(text, length);
    return clean_layout(text, length);
}

} // namespace

ForecastCase forecast_case(const char* text, size_t length)
{
    // A "<" before `unclosed` has no ">" on its line: the scan that found
    // this is not repeated for each of them.
    size_t unclosed = 0;
    for (size_t i = 0; i < length; i++) {
        // Upper-case products are read to their end: eight bytes at a time
        // where there is no small letter and no "<".
        while (length - i >= 8) {
            uint64_t block = load8(text + i);
            if ((has_lower8(block) | has_byte(block, '<')) != 0)
                break;
            i += 8;
        }
        if (i == length)
            break;
        // The letters of a markup tag ("<pre>", closed on its line) are not
        // the product's.
        if (text[i] == '<' && i >= unclosed) {
            size_t close = i + 1;
            while (close < length && text[close] != '>' && text[close] != '\n')
                close++;
            if (close < length && text[close] == '>')
                i = close;
            else
                unclosed = close;
        } else if (is_lower(text[i])) {
            return ForecastCase::Mixed;
        }
    }
    return ForecastCase::Upper;
}

size_t clean_forecast(char* text, size_t length, ForecastCase letters)
{
    length = cut_at(text, length, "\r\n\r\n$$");
    length = cut_at(text, length, "\r\n\r\n=\r\n$$");
    if (letters == ForecastCase::Mixed)
        return clean_mixed(text, length);
    length = replace_all(text, length, "\r\n\r\n", "\n\n"); // paragraph breaks
    length = replace_all(text, length, "\r\n", " ");        // wrapped lines are joined
    length = clean_layout(text, length);
    set_case(text, length);
    return length;
}
