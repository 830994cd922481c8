// SPDX-License-Identifier: GPL-3.0-or-later
// The outlook's display texts: the conversions from the fixed units, the
// place's clock, and the tooltip's line of the next hours.

#include <gtest/gtest.h>

#include <string>

#include "weather/OutlookStrings.h"
#include "weather/tests/UtcTime.h"

namespace
{

using weathertest::utc_time;
constexpr OutlookUnits kMetric = OutlookUnits::Metric;
constexpr OutlookUnits kImperial = OutlookUnits::Imperial;

} // namespace

TEST(OutlookStrings, ValuesInEitherUnits)
{
    char text[32];
    // Several rows sit on rounding edges. 10 knots is 18.52 km/h and shows as 19; -17.8 °C is
    // -0.04 °F and, like -0.4 °C, must show as 0 without a minus sign.
    const struct {
        // A std::string, because all rows share one buffer: each result is copied before the next
        // row's call, so a later call cannot change an earlier row.
        std::string shown;
        const char* expected;
    } cases[] = {
        {outlook_temp_str(20, kMetric, text, sizeof(text)), "20 °C"},
        {outlook_temp_str(20, kImperial, text, sizeof(text)), "68 °F"},
        {outlook_temp_str(-0.4, kMetric, text, sizeof(text)), "0 °C"},
        {outlook_temp_str(-17.8, kImperial, text, sizeof(text)), "0 °F"},
        {outlook_temp_str(-40, kImperial, text, sizeof(text)), "-40 °F"},
        {outlook_temp_str(kBlankOutlook, kMetric, text, sizeof(text)), "?"},
        {outlook_wind_str(10, kMetric, text, sizeof(text)), "19 kph"},
        {outlook_wind_str(10, kImperial, text, sizeof(text)), "10 knots"},
        {outlook_amount_str(1.25, kMetric, text, sizeof(text)), "1.2 mm"},
        {outlook_amount_str(25.4, kImperial, text, sizeof(text)), "1.00 in"},
        {outlook_amount_str(0, kImperial, text, sizeof(text)), "0 in"},
        {outlook_amount_str(kBlankOutlook, kImperial, text, sizeof(text)), "?"},
        {outlook_chance_str(79.6, text, sizeof(text)), "80 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, c.expected);
}

TEST(OutlookStrings, TimesOnThePlacesClock)
{
    char text[32];
    time_t when = utc_time(2026, 12, 22, 16, 2); // 8:02 am in Seattle
    // The offset is in seconds and is added to the UTC time: 16:02 less 8 hours is 8:02.
    EXPECT_STREQ(outlook_clock_str(when, -8 * 3600, ClockForm::Minute, text, sizeof(text)),
                 "8:02 am");
    EXPECT_STREQ(outlook_clock_str(when, -8 * 3600, ClockForm::Hour, text, sizeof(text)), "8 am");
    // 16:02 UTC is 17:02 at UTC+1; the hour form drops the minutes.
    EXPECT_STREQ(outlook_clock_str(when, 3600, ClockForm::Hour, text, sizeof(text)), "5 pm");
    EXPECT_STREQ(
        outlook_clock_str(utc_time(2026, 12, 22, 0, 0), 0, ClockForm::Hour, text, sizeof(text)),
        "12 am");
    EXPECT_STREQ(
        outlook_clock_str(utc_time(2026, 12, 22, 12, 30), 0, ClockForm::Minute, text, sizeof(text)),
        "12:30 pm");
    // Only the date is filled in, so the weekday has to be worked out from year, month and day.
    WOutlookDay day;
    day.year = 2026;
    day.month = 12;
    day.day = 22;
    EXPECT_STREQ(outlook_day_str(day, text, sizeof(text)), "Tue 22");
}

TEST(OutlookStrings, NextHoursInOneLine)
{
    const time_t start = utc_time(2026, 12, 22, 12, 0);
    // Hours from noon UTC at UTC+1; `wet` marks the hours with rain.
    auto outlook_of = [&](const std::string& wet, int code, double chance) {
        WOutlook outlook;
        outlook.utcOffset = 3600;
        for (size_t i = 0; i < wet.size(); i++) {
            WOutlookHour hour;
            hour.time = start + time_t(i) * 3600;
            // Code 3 is an overcast sky, which does not count as precipitation.
            hour.code = wet[i] == 'r' ? code : 3;
            bool known = chance != kBlankOutlook;
            // The chance grows by one with each hour, so the percentage in the line tells which
            // hour it was taken from.
            hour.precipChance = wet[i] != 'r' ? 10 : known ? chance + double(i) : kBlankOutlook;
            hour.precip = wet[i] == 'r' ? 1.0 : 0;
            outlook.hours.push_back(hour);
        }
        return outlook;
    };
    // In the first row the wet hours 2 to 4 have chances of 72, 73 and 74 %. The line gives the
    // highest of that spell, not the 84 % of the later one. Hour 2 is 14:00 UTC, so 3 pm on the
    // place's clock. Without a known chance the line ends after the time.
    const struct {
        std::string hours;
        int code;
        double chance;
        time_t now;
        const char* line;
    } cases[] = {
        {"..rrr.....rrrrr", 61, 70, start + 600, "Rain from 3 pm, 74 %"},
        {"rr..", 71, 60, start + 3599, "Snow now, 61 %"},
        {"..............", 61, 70, start, "Dry for the next 12 hours"},
        {"....", 61, 70, start + 3600, "Dry for the next 3 hours"},
        {"...r", 95, kBlankOutlook, start, "Thunderstorm from 4 pm"},
    };
    for (const auto& c : cases) {
        char text[64];
        EXPECT_TRUE(
            outlook_next_hours(outlook_of(c.hours, c.code, c.chance), c.now, text, sizeof(text)))
            << c.hours;
        EXPECT_STREQ(text, c.line) << c.hours;
    }
    char text[64];
    // Before the first hour, after the last: nothing to say.
    EXPECT_FALSE(outlook_next_hours(outlook_of("rr", 61, 70), start - 1, text, sizeof(text)));
    // Two hours cover 7200 seconds, and the end itself is already outside.
    EXPECT_FALSE(outlook_next_hours(outlook_of("rr", 61, 70), start + 7200, text, sizeof(text)));
    // The buffer was never initialised here, so the call must write an empty string even when it
    // returns false.
    EXPECT_STREQ(text, "");
}
