// SPDX-License-Identifier: GPL-3.0-or-later
// The heading read back from cleaned forecast texts: the zones' names, the
// "Including" line, the issue time and the UGC expiry placed in its month.
#include <gtest/gtest.h>

#include <string>

#include "weather/ForecastHeading.h"
#include "weather/tests/UtcTime.h"

namespace
{

using weathertest::utc_time;
constexpr auto utc = utc_time;

TEST(ForecastHeading, NamesIncludingIssueTimeAndExpiry)
{
    // The UGC group holds only day, hour and minute, so the month and year must come from
    // elsewhere. Without an issue time this moment supplies them: 230000 becomes 23 December
    // 00:00, and 221200 stays on 22 December although that is six hours past.
    const time_t now = utc(2026, 12, 22, 18, 0);
    struct Case {
        const char* what;
        const char* text;
        const char* names;
        const char* including;
        const char* issued;
        // 0 when the zone line has no expiry group, as in "WAZ558-".
        time_t expires;
        const char* body;
    };
    // An issue time in the text outweighs `now`: 270430 issued on 26 September gives 27 September,
    // not a day in December. 010600 issued on 31 December has to roll over both month and year, to
    // 1 January 2027.
    const Case cases[] = {
        {"today's mixed case",
         "COZ038>040-043-230000-Boulder-Denver-Castle Rock-Arapahoe and Adams Counties-Including "
         "the cities of Boulder, Denver, and Aurora 300 AM MST Tue Dec 22 2026\n\nToday: Sunny.",
         "Boulder, Denver, Castle Rock, Arapahoe and Adams Counties",
         "Including the cities of Boulder, Denver, and Aurora", "300 AM MST Tue Dec 22 2026",
         utc(2026, 12, 23, 0, 0), "Today: Sunny."},
        {"the old upper case, cleaned", "Akz020-221200-Adak-\n\nTonight: Cloudy. Lows 20", "Adak",
         "", "", utc(2026, 12, 22, 12, 0), "Tonight: Cloudy. Lows 20"},
        {"a long range, the time after a dash",
         "HIZ001-003-004-006-007-009>011-015>018-022-029>050-270430-Kauai-Oahu-Maui-Molokai-"
         "Lanai-500 AM HST Sat Sep 26 2026\n\nFlood watch",
         "Kauai, Oahu, Maui, Molokai, Lanai", "", "500 AM HST Sat Sep 26 2026",
         utc(2026, 9, 27, 4, 30), "Flood watch"},
        {"the expiry in the next month",
         "NYZ178-010600-Kings (Brooklyn)- 930 PM EST Wed Dec 31 2026\n\nx", "Kings (Brooklyn)", "",
         "930 PM EST Wed Dec 31 2026", utc(2027, 1, 1, 6, 0), "x"},
        {"no expiry, no names", "WAZ558-\n\nRain", "", "", "", 0, "Rain"},
        {"counties", "WAC033-061-230000-King-Snohomish-\n\nRain", "King, Snohomish", "", "",
         utc(2026, 12, 23, 0, 0), "Rain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForecastHeading heading;
        ASSERT_TRUE(read_forecast_heading(c.text, now, &heading));
        EXPECT_STREQ(heading.names, c.names);
        EXPECT_STREQ(heading.including, c.including);
        EXPECT_STREQ(heading.issued, c.issued);
        EXPECT_EQ(heading.expires, c.expires);
        ASSERT_NE(heading.body, nullptr);
        EXPECT_STREQ(heading.body, c.body);
    }
}

TEST(ForecastHeading, TextsWithoutAZoneLineHaveNone)
{
    // Mostly near misses of a zone line: no digits after the letters, no letters, two letters
    // instead of three, a zone number of two digits, and an expiry group after ordinary text.
    const char* const texts[] = {
        "Forecast not available in this area.\n\nForecasts are only available in some parts of "
        "the united states.",
        "",
        "COZ-",
        "12345-",
        "CO038-",
        "COZ03-040-\n\n",
        "Today: Sunny-230000-",
    };
    for (const char* text : texts) {
        ForecastHeading heading;
        EXPECT_FALSE(read_forecast_heading(text, 0, &heading)) << text;
        // A failed read must still leave an empty, terminated string here.
        EXPECT_STREQ(heading.names, "");
    }
    // With no text the reader has to return before it touches the heading, which is null too.
    EXPECT_FALSE(read_forecast_heading(nullptr, 0, nullptr));
}

// Names past the heading's buffers are cut, never overrun.
TEST(ForecastHeading, LongNamesAreCut)
{
    std::string text = "COZ038-230000-";
    // Each name has 26 or 27 characters, about 2,700 in all. The size check below holds only while
    // this exceeds kTextSize.
    for (int i = 0; i < 100; i++)
        text += "Somewhere Quite Far Away " + std::to_string(i) + "-";
    text += "\n\nbody";
    ForecastHeading heading;
    ASSERT_TRUE(read_forecast_heading(text.c_str(), 0, &heading));
    // A full buffer less its terminator.
    EXPECT_EQ(std::string(heading.names).size(), ForecastHeading::kTextSize - 1);
    // Cutting the names must not move the start of the body.
    EXPECT_STREQ(heading.body, "body");
}

} // namespace
