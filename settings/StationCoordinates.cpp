// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/StationCoordinates.h"

#include <cstdlib>
#include <cstring>

// The table (generated from data/station-coordinates.txt).
extern const char* const StationCoordinatesString;
extern const size_t kStationCoordinatesLength;

namespace
{

// "KDEN +39.8617 -104.6732 Denver Intl\n": sorted by code; the code and
// the two numbers have fixed widths, the name runs to the line's end.
constexpr size_t kCodeLength = 4;
constexpr size_t kLatitudeAt = 5;
constexpr size_t kLongitudeAt = 14;
constexpr size_t kNameAt = 24;

// The line that holds the code, or nullptr: a binary search over the
// bytes, each probe moved back to the start of its line.
const char* find_line(const char* code)
{
    if (code == nullptr || strnlen(code, kCodeLength + 1) != kCodeLength)
        return nullptr;
    const char* text = StationCoordinatesString;
    size_t low = 0;
    size_t high = kStationCoordinatesLength;
    while (low < high) {
        size_t start = low + (high - low) / 2;
        while (start > low && text[start - 1] != '\n')
            start--;
        const char* line = text + start;
        const char* end = static_cast<const char*>(memchr(line, '\n', high - start));
        size_t next = end != nullptr ? size_t(end - text) + 1 : high;
        int order = memcmp(line, code, kCodeLength);
        if (order == 0)
            return line;
        if (order < 0)
            low = next;
        else
            high = start;
    }
    return nullptr;
}

WCoordinates line_coordinates(const char* line)
{
    // strtod stops at the blank after each number.
    return WCoordinates{strtod(line + kLatitudeAt, nullptr), strtod(line + kLongitudeAt, nullptr)};
}

} // namespace

bool station_coordinates(const char* code, WCoordinates* where)
{
    const char* line = find_line(code);
    if (line == nullptr)
        return false;
    *where = line_coordinates(line);
    return true;
}

std::string station_name(const char* code)
{
    const char* line = find_line(code);
    if (line == nullptr)
        return std::string();
    const char* name = line + kNameAt;
    return std::string(name, strcspn(name, "\n"));
}

void for_each_station(void (*visit)(const char* code, WCoordinates where, void* data), void* data)
{
    const char* text = StationCoordinatesString;
    const char* end = text + kStationCoordinatesLength;
    while (text + kNameAt <= end) {
        char code[kCodeLength + 1];
        memcpy(code, text, kCodeLength);
        code[kCodeLength] = '\0';
        visit(code, line_coordinates(text), data);
        const char* next = static_cast<const char*>(memchr(text, '\n', size_t(end - text)));
        if (next == nullptr)
            break;
        text = next + 1;
    }
}
