// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the product of a forecast page that covers a zone.

#include <cstring>

#include "weather/GroupShapes.h"
#include "weather/WWeather.h"

namespace
{

constexpr size_t kNotFound = static_cast<size_t>(-1);
constexpr char kEndOfBlock[] = "\n</PRE>";

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// A zone number: three digits, or -1 when they are not three digits.
int three_digits(const char* s)
{
    if (!is_digit(s[0]) || !is_digit(s[1]) || !is_digit(s[2]))
        return -1;
    return (s[0] - '0') * 100 + (s[1] - '0') * 10 + (s[2] - '0');
}

size_t line_length(const char* line)
{
    size_t n = 0;
    while (line[n] != '\0' && line[n] != ' ' && line[n] != '\t' && line[n] != '\r' &&
           line[n] != '\n')
        n++;
    return n;
}

// The start of the next zone line in page[from, length), or kNotFound.
size_t next_zone_line(const char* page, size_t from, size_t length)
{
    size_t start = find_zone_line(page, from, length);
    return start == length ? kNotFound : start;
}

} // namespace

bool iwin_range_match(const char* line, const char* zone)
{
    if (line == nullptr || zone == nullptr)
        return false;
    // The zone code: a state segment ("AKZ") and a three-digit number.
    if (strnlen(zone, 6) < 6)
        return false;
    int zoneNumber = three_digits(zone + 3);
    if (zoneNumber < 0)
        return false;

    size_t length = line_length(line);
    // An expiry time (six digits and "-") ends the line and is no zone; the
    // zone part ends at the "-" before it, otherwise at the last character.
    size_t end = length > 0 ? length - 1 : 0;
    if (length >= 7) {
        const char* tail = line + length - 7;
        bool expiry = true;
        for (int i = 0; i < 6; i++)
            expiry = expiry && is_digit(tail[i]);
        if (expiry)
            end = length >= 8 ? length - 8 : 0;
    }

    // Every step below moves `pos` forward by at least one character and
    // reads only within [0, length), so malformed lines end the walk too.
    size_t pos = 0;
    while (pos < end) {
        if (length - pos < 3 || memcmp(line + pos, zone, 3) != 0) {
            // Another state's segment: skip to the next upper-case letter.
            pos += 3;
            while (pos < length && !is_upper(line[pos]))
                pos++;
            continue;
        }
        pos += 3;
        for (;;) {
            if (length - pos < 3)
                return false;
            int first = three_digits(line + pos);
            int last = 0;
            pos += 3;
            if (pos < length && line[pos] == '-') {
                last = first;
                pos++;
            } else if (pos < length && line[pos] == '>') {
                pos++;
                if (length - pos < 3)
                    return false;
                last = three_digits(line + pos);
                pos += 3;
                if (pos < length && line[pos] == '-')
                    pos++;
            }
            if (first >= 0 && first <= zoneNumber && zoneNumber <= last)
                return true;
            if (pos < length && is_upper(line[pos]))
                break;
            if (pos >= end)
                return false;
        }
    }
    return false;
}

std::unique_ptr<char[]> iwin_extract(const WWeather*, const char* zone, const char* page)
{
    const char* chosen = kForecastNotAvailable;
    size_t chosenLength = strlen(kForecastNotAvailable);

    size_t length = page != nullptr ? strlen(page) : 0;
    size_t from = 0;
    while (zone != nullptr && length > 0) {
        size_t start = next_zone_line(page, from, length);
        if (start == kNotFound)
            break;
        // A zone line without a line feed after it ends the page: not found.
        const void* lf = memchr(page + start, '\n', length - start);
        if (lf == nullptr)
            break;
        size_t lineEnd = static_cast<size_t>(static_cast<const char*>(lf) - page);
        if (!iwin_range_match(page + start, zone)) {
            from = lineEnd;
            continue;
        }
        // The product ends before the "\n" of "\n</PRE>" or one character
        // before the next zone line, whichever comes first.
        size_t end = length;
        const void* block =
            memmem(page + lineEnd, length - lineEnd, kEndOfBlock, sizeof(kEndOfBlock) - 1);
        if (block != nullptr)
            end = static_cast<size_t>(static_cast<const char*>(block) - page);
        size_t next = next_zone_line(page, lineEnd, length);
        if (next != kNotFound && next - 1 < end)
            end = next - 1;
        chosen = page + start;
        chosenLength = end - start;
        break;
    }

    std::unique_ptr<char[]> text(new char[chosenLength + 1]);
    memcpy(text.get(), chosen, chosenLength);
    size_t cleaned =
        clean_forecast(text.get(), chosenLength, forecast_case(text.get(), chosenLength));
    text[cleaned] = '\0';
    return text;
}

void parse_iwin(WWeather* w, const char* zone, char* page)
{
    if (w == nullptr)
        return;
    std::unique_ptr<char[]> text = iwin_extract(w, zone, page);
    // Swapped in under the lock; the previous text is released after it.
    WSemHolder hold(w->sem);
    if (hold.IsHeld())
        w->fore.swap(text);
}
