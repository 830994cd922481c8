// SPDX-License-Identifier: GPL-3.0-or-later
// A moment given in UTC, for tests that need one of a given day.
#pragma once

#include <ctime>

namespace weathertest
{

inline time_t utc_time(int year, int month, int day, int hour, int minute)
{
    tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    return timegm(&parts);
}

} // namespace weathertest
