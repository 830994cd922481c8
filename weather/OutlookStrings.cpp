// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/OutlookStrings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "locale/Translate.h"

namespace
{

// Turns outlook values into short display texts, written into buffers that the caller supplies.
// The value formatters test for the blank marker first and write "?" for it; otherwise they
// convert from the outlook's fixed unit, round and print. The clock and day formatters go through
// broken-down UTC time instead. outlook_next_hours scans the coming hours for the first wet spell
// and joins the clock and chance texts into one line.
constexpr char kDegree[] = "\xC2\xB0";
// The hours the tooltip's line looks ahead.
constexpr size_t kNextHours = 12;
// A chance at least this high counts as expected precipitation.
constexpr double kLikely = 50;

// An exact comparison, so test the raw value: a marker already converted to another unit would no
// longer match.
bool blank(double value)
{
    return value == kBlankOutlook;
}

const char* unknown(char* text, size_t size)
{
    snprintf(text, size, "?");
    return text;
}

// Rounded to a whole number; -0 shows as 0.
long whole(double value)
{
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
    long n = std::lround(value);
    return n == 0 ? 0 : n;
}

bool is_wet(const WOutlookHour& hour)
{
    if (wmo_is_precipitation(hour.code))
        return true;
    // Without a precipitation code, chance and amount must both agree: 90 % with an amount of 0 or
    // a blank one counts as dry.
    return !blank(hour.precipChance) && hour.precipChance >= kLikely && !blank(hour.precip) &&
           hour.precip > 0;
}

} // namespace

double outlook_degrees(double celsius, OutlookUnits units)
{
    // 12 °C gives 53.6 here; outlook_temp_str rounds that to 54.
    return units == OutlookUnits::Metric ? celsius : celsius * 9.0 / 5.0 + 32.0;
}

double outlook_amount(double millimetres, OutlookUnits units)
{
    return units == OutlookUnits::Metric ? millimetres : millimetres / 25.4;
}

const char* outlook_temp_str(double celsius, OutlookUnits units, char* text, size_t size)
{
    if (blank(celsius))
        return unknown(text, size);
    snprintf(text, size, "%ld %s%s", whole(outlook_degrees(celsius, units)), kDegree,
             units == OutlookUnits::Metric ? "C" : "F");
    return text;
}

const char* outlook_wind_str(double knots, OutlookUnits units, char* text, size_t size)
{
    if (blank(knots))
        return unknown(text, size);
    // Only metric converts: 10 knots become 18.52 and show as 19 kph, while imperial keeps knots.
    if (units == OutlookUnits::Metric)
        // TRANSLATORS: a wind speed of the hourly forecast.
        snprintf(text, size, _("%ld kph"), whole(knots * 1.852));
    else
        // TRANSLATORS: a wind speed of the hourly forecast.
        snprintf(text, size, _("%ld knots"), whole(knots));
    return text;
}

const char* outlook_amount_str(double millimetres, OutlookUnits units, char* text, size_t size)
{
    if (blank(millimetres))
        return unknown(text, size);
    // Negative amounts are held at 0, so they take the plain "0" branch below.
    double amount = std::max(0.0, outlook_amount(millimetres, units));
    if (amount == 0)
        snprintf(text, size, "0 %s", units == OutlookUnits::Metric ? "mm" : "in");
    else if (units == OutlookUnits::Metric)
        snprintf(text, size, "%s mm", display_decimal(amount, 1).c_str());
    else
        snprintf(text, size, "%s in", display_decimal(amount, 2).c_str());
    return text;
}

const char* outlook_chance_str(double percent, char* text, size_t size)
{
    if (blank(percent))
        return unknown(text, size);
    snprintf(text, size, "%ld %%", whole(percent));
    return text;
}

const char* outlook_clock_str(time_t when, int32 utcOffset, ClockForm form, char* text, size_t size)
{
    // Shifting the timestamp and then reading it as UTC gives the place's clock, whatever time
    // zone the machine is set to.
    time_t local = when + utcOffset;
    tm parts;
    if (gmtime_r(&local, &parts) == nullptr)
        return unknown(text, size);
    display_clock(parts.tm_hour, parts.tm_min, form, text, size);
    return text;
}

const char* outlook_day_str(const WOutlookDay& day, char* text, size_t size)
{
    tm parts = {};
    parts.tm_year = day.year - 1900;
    parts.tm_mon = day.month - 1;
    parts.tm_mday = day.day;
    parts.tm_hour = 12;
    // Noon UTC on a whole date is never one second before 1970, so -1 here can only mean failure.
    time_t noon = timegm(&parts);
    if (noon == time_t(-1) || gmtime_r(&noon, &parts) == nullptr)
        return unknown(text, size);
    display_weekday_day(parts, text, size);
    return text;
}

bool outlook_next_hours(const WOutlook& outlook, time_t now, char* text, size_t size)
{
    // Must precede the terminator written next, which needs one byte of room.
    if (size == 0)
        return false;
    text[0] = '\0';
    size_t from = outlook_hour_from(outlook, now);
    // The bounds test comes first because it guards the index; it also catches an empty outlook.
    if (from >= outlook.hours.size() || outlook.hours[from].time > now)
        return false;
    // Near the end of the data the window shrinks: with 30 hours and a start at 25, the text
    // speaks of 5 hours.
    size_t end = std::min(outlook.hours.size(), from + kNextHours);
    size_t wet = from;
    while (wet < end && !is_wet(outlook.hours[wet]))
        wet++;
    if (wet == end) {
        snprintf(text, size,
                 P_("Dry for the next %zu hour", "Dry for the next %zu hours", end - from),
                 end - from);
        return true;
    }
    // The strongest chance of the wet spell that starts there.
    double chance = kBlankOutlook;
    // Stops at the first dry hour, so chances of 60, 80, a dry hour and 95 give 80. Blank chances
    // are skipped, and the result stays blank if the spell has no others.
    for (size_t i = wet; i < end && is_wet(outlook.hours[i]); i++) {
        double c = outlook.hours[i].precipChance;
        if (!blank(c) && (blank(chance) || c > chance))
            chance = c;
    }
    const WOutlookHour& first = outlook.hours[wet];
    // An hour that is wet by chance and amount alone has no precipitation code to name, hence the
    // general word.
    const char* words =
        wmo_is_precipitation(first.code) ? wmo_words(first.code) : _("Precipitation");
    char clock[24];
    if (wet != from)
        outlook_clock_str(first.time, outlook.utcOffset, ClockForm::Hour, clock, sizeof(clock));
    char percent[16];
    if (!blank(chance))
        outlook_chance_str(chance, percent, sizeof(percent));
    // `clock` is filled only for a later start and `percent` only for a known chance; each branch
    // reads just the buffers filled in its case.
    if (wet == from && blank(chance))
        // TRANSLATORS: the tooltip's next hours: "Rain now".
        snprintf(text, size, _("%s now"), words);
    else if (wet == from)
        // TRANSLATORS: the tooltip's next hours: "Rain now, 80 %" (weather, chance).
        snprintf(text, size, _("%s now, %s"), words, percent);
    else if (blank(chance))
        // TRANSLATORS: the tooltip's next hours: "Rain from 3 pm" (weather, hour).
        snprintf(text, size, _("%s from %s"), words, clock);
    else
        // TRANSLATORS: the tooltip's next hours: "Rain from 3 pm, 80 %"
        // (weather, hour, chance).
        snprintf(text, size, _("%s from %s, %s"), words, clock, percent);
    return true;
}
