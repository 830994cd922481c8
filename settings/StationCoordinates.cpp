#include "settings/StationCoordinates.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// The table (generated from data/station-coordinates.txt).
extern const char* const StationCoordinatesString;
extern const size_t kStationCoordinatesLength;

namespace
{

// "KDEN +39.87 -104.67\n": every line is as long, sorted by code.
constexpr size_t kLineLength = 20;
constexpr size_t kCodeLength = 4;
constexpr size_t kLatitudeAt = 5;
constexpr size_t kLongitudeAt = 12;

} // namespace

bool station_coordinates(const char* code, WCoordinates* where)
{
    if (code == nullptr || strnlen(code, kCodeLength + 1) != kCodeLength)
        return false;
    size_t low = 0;
    size_t high = kStationCoordinatesLength / kLineLength;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        const char* line = StationCoordinatesString + middle * kLineLength;
        int order = memcmp(line, code, kCodeLength);
        if (order < 0) {
            low = middle + 1;
        } else if (order > 0) {
            high = middle;
        } else {
            // strtod stops at the blank or the line feed after each number.
            where->latitude = strtod(line + kLatitudeAt, nullptr);
            where->longitude = strtod(line + kLongitudeAt, nullptr);
            return true;
        }
    }
    return false;
}
