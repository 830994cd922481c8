// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/ForecastHeading.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{

// In seconds, the unit of POSIX time_t, so it can be subtracted from an instant directly.
constexpr time_t kDay = 24 * 60 * 60;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// True for n == 0, so a caller for whom an empty run matters has to rule it out itself.
bool all_digits(const char* s, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (!is_digit(s[i]))
            return false;
    }
    return true;
}

bool all_letters(const char* s, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (!is_letter(s[i]))
            return false;
    }
    return true;
}

// "555" or "555>558".
bool is_zone_numbers(const char* s, size_t n)
{
    // The length is tested first, so the fixed offsets up to s + 6 stay inside the token.
    return (n == 3 && all_digits(s, 3)) ||
           (n == 7 && all_digits(s, 3) && s[3] == '>' && all_digits(s + 4, 3));
}

// Appends s[0, n) to the text, cut at its size.
void append(char* text, size_t size, const char* s, size_t n)
{
    size_t used = strnlen(text, size);
    // No room beyond the terminator: the text stays as it is. This also keeps the subtraction
    // below from wrapping, since size_t is unsigned.
    if (used + 1 >= size)
        return;
    size_t room = size - used - 1;
    size_t take = n < room ? n : room;
    memcpy(text + used, s, take);
    text[used + take] = '\0';
}

// s[0, n) without the spaces and dashes around it.
void trim(const char** s, size_t* n)
{
    while (*n > 0 && ((*s)[0] == ' ' || (*s)[0] == '-')) {
        (*s)++;
        (*n)--;
    }
    while (*n > 0 && ((*s)[*n - 1] == ' ' || (*s)[*n - 1] == '-'))
        (*n)--;
}

// A view into the line, not zero-terminated: comparisons have to be bounded by the length.
struct Word {
    const char* start;
    size_t length;
};

// Zero-based like tm_mon, so "Dec" gives 11; -1 when the word is no month. Case is ignored.
int month_of(const Word& word)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.length != 3)
        return -1;
    for (int i = 0; i < 12; i++) {
        if (strncasecmp(word.start, kMonths[i], 3) == 0)
            return i;
    }
    return -1;
}

// The issue time that ends the line: "300 AM MST Tue Dec 22 2026". Its
// start, or nullptr; the month, day and year of it.
const char* issue_time(const char* line, size_t n, int* month, int* day, int* year)
{
    // Filled from the last word to the first, because the time is anchored at the line's end and
    // the text before it varies in length.
    Word words[7];
    size_t end = n;
    for (int i = 6; i >= 0; i--) {
        while (end > 0 && line[end - 1] == ' ')
            end--;
        size_t start = end;
        // A dash also starts a word, so in "Counties-300 AM MST ..." the clock is "300" and the
        // name before it is left out.
        while (start > 0 && line[start - 1] != ' ' && line[start - 1] != '-')
            start--;
        // Too few words, or a dash where a word should end. Past this check each word has at least
        // one character, which the upper-bound length tests below rely on.
        if (start == end)
            return nullptr;
        words[i] = Word{line + start, end - start};
        end = start;
    }
    const Word& clock = words[0];
    const Word& half = words[1];
    bool shape = clock.length <= 4 && all_digits(clock.start, clock.length) && half.length == 2 &&
                 (strncasecmp(half.start, "AM", 2) == 0 || strncasecmp(half.start, "PM", 2) == 0) &&
                 words[2].length >= 2 && words[2].length <= 5 &&
                 all_letters(words[2].start, words[2].length) && words[3].length == 3 &&
                 all_letters(words[3].start, 3) && month_of(words[4]) >= 0 &&
                 words[5].length <= 2 && all_digits(words[5].start, words[5].length) &&
                 words[6].length == 4 && all_digits(words[6].start, 4);
    // The outputs are written after this point, so the caller's defaults survive a nullptr.
    if (!shape)
        return nullptr;
    *month = month_of(words[4]);
    *day = words[5].length == 2 ? (words[5].start[0] - '0') * 10 + (words[5].start[1] - '0')
                                : words[5].start[0] - '0';
    *year = 0;
    for (int i = 0; i < 4; i++)
        *year = *year * 10 + (words[6].start[i] - '0');
    return words[0].start;
}

// The UTC instant of day `dd` at hh:mm nearest after `reference`'s month:
// the expiry names only the day of the month.
time_t expiry_after(time_t reference, int dd, int hh, int mm)
{
    tm when{};
    gmtime_r(&reference, &when);
    when.tm_mday = dd;
    when.tm_hour = hh;
    when.tm_min = mm;
    when.tm_sec = 0;
    time_t expires = timegm(&when);
    // A day number below the reference's is next month's.
    if (expires < reference - 2 * kDay) {
        // Broken down afresh because timegm normalises the tm it is given. Month 12, after
        // December, is normalised to January of the next year.
        gmtime_r(&reference, &when);
        when.tm_mon += 1;
        when.tm_mday = dd;
        when.tm_hour = hh;
        when.tm_min = mm;
        when.tm_sec = 0;
        expires = timegm(&when);
    }
    return expires;
}

} // namespace

// Consumes the first line from both ends: zone codes and expiry from the front, then the issue
// time from the back, then the "Including" text, and what remains is the names. Each step shortens
// the range the next one sees, so their order matters.
bool read_forecast_heading(const char* forecast, time_t now, ForecastHeading* heading)
{
    if (heading == nullptr)
        return false;
    *heading = ForecastHeading();
    if (forecast == nullptr)
        return false;
    const char* lineEnd = strchr(forecast, '\n');
    // Without a newline the whole text is the heading line, and the body ends up empty.
    size_t lineLength = lineEnd != nullptr ? size_t(lineEnd - forecast) : strlen(forecast);

    // The zone codes, each followed by "-": "WAZ555>558-", "043-", and the
    // expiry "230000-" after them.
    size_t pos = 0;
    bool zones = false;
    int expiry[3] = {-1, -1, -1};
    while (pos < lineLength) {
        const void* dash = memchr(forecast + pos, '-', lineLength - pos);
        if (dash == nullptr)
            break;
        const char* token = forecast + pos;
        size_t n = size_t(static_cast<const char*>(dash) - token);
        // The n >= 6 test also keeps n - 3 from wrapping. Bare numbers and the expiry count once
        // such a token has been seen, since they continue its list.
        if (n >= 6 && all_letters(token, 3) && is_zone_numbers(token + 3, n - 3)) {
            zones = true;
        } else if (zones && is_zone_numbers(token, n)) {
        } else if (zones && n == 6 && all_digits(token, 6)) {
            // "230000" becomes day 23, hour 0, minute 0.
            expiry[0] = (token[0] - '0') * 10 + (token[1] - '0');
            expiry[1] = (token[2] - '0') * 10 + (token[3] - '0');
            expiry[2] = (token[4] - '0') * 10 + (token[5] - '0');
            // The break skips the shared advance below, so the expiry and its dash are stepped
            // over here.
            pos += n + 1;
            break;
        } else {
            // The first token that is no code, such as "Boulder", is left unconsumed: pos still
            // points at its start, where the names begin.
            break;
        }
        pos += n + 1;
    }
    if (!zones)
        return false;

    const char* rest = forecast + pos;
    size_t restLength = lineLength - pos;
    int month = -1, day = 0, year = 0;
    if (const char* issued = issue_time(rest, restLength, &month, &day, &year)) {
        size_t start = size_t(issued - rest);
        append(heading->issued, sizeof(heading->issued), issued, restLength - start);
        // Cut off before the search below, whose text runs to the end of the range and would
        // otherwise take in the time.
        restLength = start;
    }
    // "Including the cities of ..." ends the names.
    size_t namesLength = restLength;
    for (size_t i = 0; i + 9 <= restLength; i++) {
        // Only at the start of a word; i == 0 is tested first because rest[i - 1] would lie before
        // the range.
        bool boundary = i == 0 || rest[i - 1] == ' ' || rest[i - 1] == '-';
        if (boundary && strncasecmp(rest + i, "Including", 9) == 0) {
            const char* including = rest + i;
            size_t n = restLength - i;
            trim(&including, &n);
            append(heading->including, sizeof(heading->including), including, n);
            namesLength = i;
            break;
        }
    }
    // The names, one a dash: "Boulder-Denver-Castle Rock-".
    for (size_t at = 0; at < namesLength;) {
        const void* dash = memchr(rest + at, '-', namesLength - at);
        size_t end = dash != nullptr ? size_t(static_cast<const char*>(dash) - rest) : namesLength;
        const char* name = rest + at;
        size_t n = end - at;
        trim(&name, &n);
        // Empty pieces, as between two dashes, add neither a name nor a separator.
        // "Boulder-Denver-Castle Rock-" becomes "Boulder, Denver, Castle Rock".
        if (n > 0) {
            if (heading->names[0] != '\0')
                append(heading->names, sizeof(heading->names), ", ", 2);
            append(heading->names, sizeof(heading->names), name, n);
        }
        at = end + 1;
    }

    // With no expiry read, the day is still -1 and fails here, leaving expires at 0. An
    // out-of-range day, hour or minute does the same.
    if (expiry[0] >= 1 && expiry[0] <= 31 && expiry[1] < 24 && expiry[2] < 60) {
        time_t reference = now;
        if (month >= 0 && day >= 1 && day <= 31) {
            tm issuedDay{};
            issuedDay.tm_year = year - 1900;
            issuedDay.tm_mon = month;
            issuedDay.tm_mday = day;
            // Midnight UTC of the issue date; its clock and zone name are not used. For Dec 22
            // 2026 and "230000" the expiry is Dec 23 2026, 00:00 UTC.
            reference = timegm(&issuedDay);
        }
        heading->expires = expiry_after(reference, expiry[0], expiry[1], expiry[2]);
    }

    const char* body = forecast + lineLength;
    while (*body == '\n')
        body++;
    // Points into the caller's text rather than at a copy, so that text has to outlive the use of
    // body. It is an empty string when nothing follows the heading.
    heading->body = body;
    return true;
}
