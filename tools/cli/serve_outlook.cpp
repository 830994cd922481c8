// SPDX-License-Identifier: GPL-3.0-or-later
#include "serve_outlook.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>

#include "serve_files.h"
#include "settings/StationCoordinates.h"

namespace
{

// Degrees, checked strictly and for each axis by itself: a point 0.005 off in latitude and in
// longitude still matches, one 0.006 or more off on either axis doesn't.
constexpr double kNear = 0.006;
constexpr time_t kDay = 24 * 60 * 60;

bool digits_at(const std::string& text, size_t at, size_t count)
{
    if (at + count > text.size())
        return false;
    for (size_t i = 0; i < count; i++) {
        if (text[at + i] < '0' || text[at + i] > '9')
            return false;
    }
    return true;
}

// A quoted "YYYY-MM-DD" at `at` (just past the quote), with "THH:MM"
// after it when `*withTime`; the date's midnight as seconds of UTC.
bool date_at(const std::string& text, size_t at, time_t* midnight, bool* withTime)
{
    // digits_at fails past the end of the text, and each success proves that the next compare
    // starts inside it; compare throws when its start lies beyond the end, so this order of tests
    // matters.
    if (!digits_at(text, at, 4) || text.compare(at + 4, 1, "-") != 0 ||
        !digits_at(text, at + 5, 2) || text.compare(at + 7, 1, "-") != 0 ||
        !digits_at(text, at + 8, 2))
        return false;
    *withTime = text.compare(at + 10, 1, "T") == 0 && digits_at(text, at + 11, 2) &&
                text.compare(at + 13, 1, ":") == 0 && digits_at(text, at + 14, 2) &&
                text.compare(at + 16, 1, "\"") == 0;
    if (!*withTime && text.compare(at + 10, 1, "\"") != 0)
        return false;
    tm parts = {};
    parts.tm_year = atoi(text.substr(at, 4).c_str()) - 1900;
    parts.tm_mon = atoi(text.substr(at + 5, 2).c_str()) - 1;
    parts.tm_mday = atoi(text.substr(at + 8, 2).c_str());
    *midnight = timegm(&parts);
    // A date's midnight is a multiple of 86400, so -1 can only be timegm's failure.
    return *midnight != time_t(-1);
}

} // namespace

std::string outlook_station(const std::string& root, double latitude, double longitude)
{
    // The pointer closes the folder on every way out, the early return of a match included.
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir((root + "/v1/forecast").c_str()), closedir);
    if (folder == nullptr)
        return {};
    while (dirent* entry = readdir(folder.get())) {
        const char* name = entry->d_name;
        // Four characters of code and the five of ".json" make nine.
        if (strlen(name) != 9 || strcmp(name + 4, ".json") != 0)
            continue;
        std::string code(name, 4);
        WCoordinates where;
        if (station_coordinates(code.c_str(), &where) &&
            std::fabs(where.latitude - latitude) < kNear &&
            std::fabs(where.longitude - longitude) < kNear)
            return code;
    }
    return {};
}

std::string refresh_outlook_file(const std::string& content, time_t now)
{
    long offset = 0;
    const std::string key = "\"utc_offset_seconds\":";
    if (size_t at = content.find(key); at != std::string::npos)
        offset = strtol(content.c_str() + at + key.size(), nullptr, 10);
    // The place's date as its midnight written in UTC, the form date_at gives. With now 100000 and
    // offset -28800, 71200 falls on day 0, though UTC is already in day 1.
    time_t today = (now + offset) / kDay * kDay;
    time_t shift = 0;
    bool first = true;
    return rewrite_quoted(content, [&](size_t at, std::string* out) -> size_t {
        time_t midnight;
        bool withTime;
        if (!date_at(content, at, &midnight, &withTime))
            return 0;
        if (first) {
            // Both are midnights, so the shift is whole days. The first date found sets it for all
            // later ones, which keeps the distances between dates.
            shift = today - midnight;
            first = false;
        }
        time_t moved = midnight + shift;
        tm parts;
        char text[16];
        gmtime_r(&moved, &parts);
        strftime(text, sizeof(text), "%Y-%m-%d", &parts);
        *out += text;
        // Only the ten bytes of "YYYY-MM-DD" are replaced.
        return 10; // the time of day stays as written
    });
}
