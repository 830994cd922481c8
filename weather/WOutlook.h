// SPDX-License-Identifier: GPL-3.0-or-later
// The hourly and daily forecast of a place's coordinates, as an
// Open-Meteo forecast answer gives it, and its reader.
//
// The values are kept in one fixed set of units whatever units the answer
// was asked in: degrees Celsius, knots, millimetres, hectopascals. The
// display converts them (OutlookStrings.h). A value the answer lacks, or
// gives as null, is kBlankOutlook.
//
// Plain values: no lock, no ownership beyond the vectors. The weather
// record holds the outlook of its place under its lock (WWeather.h).
#pragma once

#include <cstddef>
#include <ctime>
#include <vector>

#include "support/SupportDefs.h"

// An answer larger than this is refused unread.
constexpr size_t kMaxOutlookReply = 1024 * 1024;
// At most so many hours and days are kept (16 days, the API's longest).
constexpr size_t kMaxOutlookHours = 16 * 24;
constexpr size_t kMaxOutlookDays = 16;
// A measurement the answer does not give.
constexpr double kBlankOutlook = 65021.0;

struct WOutlookHour {
    time_t time = 0;                     // the hour's start, seconds since the epoch (UTC)
    double temp = kBlankOutlook;         // degrees Celsius
    double feelsLike = kBlankOutlook;    // apparent temperature, degrees Celsius
    double precipChance = kBlankOutlook; // percent
    double precip = kBlankOutlook;       // millimetres in the hour
    int32 code = -1;                     // WMO weather code 0..99, -1 unknown
    bool isDay = true;                   // daylight, from is_day (true without it)
    bool knowsDay = false;               // the answer gave is_day
    double wind = kBlankOutlook;         // knots
    double gusts = kBlankOutlook;        // knots
};

struct WOutlookDay {
    // The local date of the place.
    int32 year = 0;
    int32 month = 0; // 1..12
    int32 day = 0;   // 1..31
    int32 code = -1;
    double high = kBlankOutlook; // degrees Celsius
    double low = kBlankOutlook;
    double precip = kBlankOutlook;       // millimetres in the day
    double precipChance = kBlankOutlook; // the day's highest, percent
    double gusts = kBlankOutlook;        // the day's strongest, knots
    time_t sunrise = 0;                  // seconds since the epoch (UTC), 0 when none
    time_t sunset = 0;
};

struct WOutlookNow {
    bool present = false; // the answer has a `current` block
    time_t time = 0;
    double temp = kBlankOutlook;
    double feelsLike = kBlankOutlook;
    double humidity = kBlankOutlook; // percent
    int32 code = -1;
    bool isDay = true;
    double wind = kBlankOutlook;     // knots
    double windDir = kBlankOutlook;  // degrees, where the wind comes from
    double gusts = kBlankOutlook;    // knots
    double pressure = kBlankOutlook; // hPa at sea level
};

struct WOutlook {
    // Local time of the place minus UTC, in seconds (utc_offset_seconds).
    int32 utcOffset = 0;
    char timezone[64] = {}; // "Europe/Berlin", empty when not given
    WOutlookNow now;
    std::vector<WOutlookHour> hours; // times increasing
    std::vector<WOutlookDay> days;   // dates increasing
};

enum class WOutlookParse { Read, TooLarge, NotJson, ServiceError, BadShape };

// Reads the answer `payload[0, length)`. On Read, `outlook` holds the
// forecast; on any other result it is untouched and `reason` (when given)
// says what was wrong, in words that go on in a sentence ("the reply is
// not JSON", "the service says: ..."). An answer must be a JSON object with
// an `hourly` or a `daily` block; in each block every array has as many
// values as `time`, each a number or null (times: ISO 8601 local times of
// the place, or Unix times), and the times increase. More hours or days
// than kept are dropped from the end.
[[nodiscard]] WOutlookParse parse_outlook(const char* payload, size_t length, WOutlook* outlook,
                                          char* reason = nullptr, size_t reasonSize = 0);

// The condition picture (the even resource id of the large picture, as
// WWeather::ChooseBitmapId gives) of a WMO weather code; night forms when
// `isDay` is false. The blank picture for a code outside 0..99.
int32 wmo_picture(int32 code, bool isDay);
// "Rain", "Thunderstorm": a few words for a WMO code; "" outside 0..99.
const char* wmo_words(int32 code);
// True when the code is some form of precipitation.
bool wmo_is_precipitation(int32 code);

// The day of `days` whose local date holds `when` (seconds, UTC) at the
// place's offset; null when none does.
const WOutlookDay* outlook_day_of(const WOutlook& outlook, time_t when);
// The first hour of `hours` that has not ended at `when` (its start + one
// hour is later); hours.size() when all have.
size_t outlook_hour_from(const WOutlook& outlook, time_t when);
