// SPDX-License-Identifier: GPL-3.0-or-later
// parse_outlook on arbitrary answers, in a buffer of exactly their size
// (no terminator: the reader must keep to the length). What it keeps must
// hold its promises: times increasing, the counts capped, every value
// finite, the pictures of its codes in range.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "weather/WOutlook.h"

namespace
{

void check(double value)
{
    if (!std::isfinite(value))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> payload(new char[size > 0 ? size : 1]);
    memcpy(payload.get(), data, size);
    WOutlook outlook;
    char reason[256];
    if (parse_outlook(payload.get(), size, &outlook, reason, sizeof(reason)) != WOutlookParse::Read)
        return 0;
    if (outlook.hours.size() > kMaxOutlookHours || outlook.days.size() > kMaxOutlookDays)
        abort();
    for (size_t i = 0; i < outlook.hours.size(); i++) {
        const WOutlookHour& hour = outlook.hours[i];
        if (i > 0 && hour.time <= outlook.hours[i - 1].time)
            abort();
        for (double value :
             {hour.temp, hour.feelsLike, hour.precip, hour.precipChance, hour.wind, hour.gusts})
            check(value);
        if (wmo_picture(hour.code, hour.isDay) < 0 || wmo_picture(hour.code, hour.isDay) > 18)
            abort();
    }
    for (const WOutlookDay& day : outlook.days) {
        if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31)
            abort();
        for (double value : {day.high, day.low, day.precip, day.precipChance, day.gusts})
            check(value);
    }
    if (!outlook.days.empty())
        (void)outlook_day_of(outlook, outlook.hours.empty() ? 0 : outlook.hours[0].time);
    if (outlook_hour_from(outlook, 0) > outlook.hours.size())
        abort();
    return 0;
}
