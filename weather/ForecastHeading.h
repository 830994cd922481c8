// SPDX-License-Identifier: GPL-3.0-or-later
// The heading of a zone forecast, read back from the cleaned forecast text
// (parse_iwin keeps the product's zone line and the lines after it as its
// first paragraph): the zones' names, the "Including ..." line, the time
// the office issued it, and when it expires (the UGC expiry "DDHHMM", in
// UTC, at the end of the zone codes).
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <ctime>

struct ForecastHeading {
    static constexpr size_t kTextSize = 256;
    // "Boulder, Denver, Castle Rock, Arapahoe and Adams Counties"
    char names[kTextSize] = {};
    // "Including the cities of Boulder, Denver, and Aurora", or empty
    char including[kTextSize] = {};
    // "300 AM MST Tue Dec 22 2026", or empty
    char issued[64] = {};
    // When the product stops being current; 0 when the zone line has no
    // expiry.
    time_t expires = 0;
    // The forecast proper: the text after the heading's paragraph.
    const char* body = nullptr;
};

// Reads the heading at the start of `forecast`. `now` places the expiry's
// day of the month in a month and year when the issue time does not.
// False when the text does not start with a zone line (the not-available
// message, a note): the heading is then left empty.
[[nodiscard]] bool read_forecast_heading(const char* forecast, time_t now,
                                         ForecastHeading* heading);
