// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of Open-Meteo forecast answers: real answers, the answers of
// the sample service, built answers for every failure, and the table of
// weather codes onto pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "weather/WOutlook.h"
#include "weather/tests/GuardedText.h"
#include "weather/tests/UtcTime.h"

namespace
{

// A file that cannot be opened gives an empty string and no error here, so a wrong path only shows
// in what the caller does with the text.
std::string read_file(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk, with no change of line ends.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string test_data(const char* name)
{
    return read_file(std::string(NIMBOLO_WEATHER_TEST_DATA) + "/open-meteo/" + name);
}

time_t utc(int year, int month, int day, int hour, int minute = 0)
{
    return weathertest::utc_time(year, month, day, hour, minute);
}

// Hands the reader the text with its explicit size, so a zero byte inside it is passed on instead
// of ending it. The reason is copied out on success as well as on failure.
WOutlookParse parse(const std::string& text, WOutlook* outlook, std::string* why = nullptr)
{
    // Starts empty, so `why` is a valid string even if the reader writes no reason.
    char reason[256] = "";
    WOutlookParse result = parse_outlook(text.data(), text.size(), outlook, reason, sizeof(reason));
    if (why != nullptr)
        *why = reason;
    return result;
}

} // namespace

TEST(Outlook, RealHourlyAnswer_LocalTimesAndUnitsOfItsOwn)
{
    // 72 hours from local midnight, Europe/Berlin (UTC+1); wind in km/h.
    WOutlook outlook;
    std::string why;
    // An ASSERT, not an EXPECT: the lines below index into the hours, which is only valid after a
    // successful read.
    ASSERT_EQ(parse(test_data("open-meteo-forecast-hourly-50N10E-2026-03-02.json"), &outlook, &why),
              WOutlookParse::Read)
        << why;
    EXPECT_EQ(outlook.utcOffset, 3600);
    EXPECT_STREQ(outlook.timezone, "Europe/Berlin");
    // A missing daily or current block is no failure; it leaves the list empty and `present`
    // false.
    EXPECT_TRUE(outlook.days.empty());
    EXPECT_FALSE(outlook.now.present);
    ASSERT_EQ(outlook.hours.size(), 72u);
    // Local midnight on 2 March at UTC+1 is 23:00 UTC the day before. The last of the 72 hours
    // starts 71 hours later, at 22:00 UTC on the 4th.
    EXPECT_EQ(outlook.hours[0].time, utc(2026, 3, 1, 23));
    EXPECT_EQ(outlook.hours[71].time, utc(2026, 3, 4, 22));
    EXPECT_DOUBLE_EQ(outlook.hours[0].temp, 3.2);
    EXPECT_DOUBLE_EQ(outlook.hours[0].feelsLike, 0.7);
    EXPECT_DOUBLE_EQ(outlook.hours[0].precipChance, 0);
    EXPECT_EQ(outlook.hours[2].code, 1);
    // km/h to knots.
    EXPECT_NEAR(outlook.hours[0].wind, 4.3 / 1.852, 1e-9);
    EXPECT_NEAR(outlook.hours[0].gusts, 8.3 / 1.852, 1e-9);
    // No is_day in this answer: every hour counts as day.
    EXPECT_FALSE(outlook.hours[0].knowsDay);
    EXPECT_TRUE(outlook.hours[0].isDay);
}

TEST(Outlook, RealAnswerWithEveryBlock_DailyDatesAndCodes)
{
    WOutlook outlook;
    std::string why;
    ASSERT_EQ(parse(test_data("open-meteo-forecast-berlin-2023-11-13.json"), &outlook, &why),
              WOutlookParse::Read)
        << why;
    EXPECT_EQ(outlook.utcOffset, 0);
    ASSERT_TRUE(outlook.now.present);
    // The current weather keeps its own time, which need not fall on a full hour.
    EXPECT_EQ(outlook.now.time, utc(2023, 11, 13, 10, 45));
    EXPECT_EQ(outlook.now.code, 3);
    // A value the answer does not hold becomes kBlankOutlook. The mark can be compared with ==,
    // which a NaN could not.
    EXPECT_EQ(outlook.now.temp, kBlankOutlook);
    ASSERT_EQ(outlook.hours.size(), 168u);
    EXPECT_EQ(outlook.hours[0].code, 2);
    EXPECT_EQ(outlook.hours[0].temp, kBlankOutlook);
    ASSERT_EQ(outlook.days.size(), 7u);
    const int codes[] = {80, 80, 80, 80, 80, 61, 61};
    for (size_t i = 0; i < 7; i++) {
        EXPECT_EQ(outlook.days[i].year, 2023);
        EXPECT_EQ(outlook.days[i].month, 11);
        // The cast gives both sides the same signed type, as `i` is a size_t. The dates run from
        // the 13th to the 19th.
        EXPECT_EQ(outlook.days[i].day, int32(13 + i));
        EXPECT_EQ(outlook.days[i].code, codes[i]);
        // For sunrise and sunset the mark for a missing value is 0, not kBlankOutlook.
        EXPECT_EQ(outlook.days[i].sunrise, 0);
    }
}

TEST(Outlook, SampleAnswer_SunriseInThePlacesTimeZone)
{
    // Seattle in December, UTC-8: the local 08:02 sunrise is 16:02 UTC.
    WOutlook outlook;
    std::string why;
    std::string text = read_file(std::string(NIMBOLO_SAMPLE_SERVICE) + "/v1/forecast/KSEA.json");
    ASSERT_EQ(parse(text, &outlook, &why), WOutlookParse::Read) << why;
    EXPECT_EQ(outlook.utcOffset, -8 * 3600);
    ASSERT_EQ(outlook.days.size(), 7u);
    ASSERT_EQ(outlook.hours.size(), 168u);
    EXPECT_EQ(outlook.days[0].sunrise, utc(2026, 12, 22, 16, 2));
    // The local sunset at 16:16 falls on the next UTC date, yet it belongs to the day of the 22nd.
    EXPECT_EQ(outlook.days[0].sunset, utc(2026, 12, 23, 0, 16));
    // Hours start at local midnight, which is 08:00 UTC.
    EXPECT_EQ(outlook.hours[0].time, utc(2026, 12, 22, 8));
    // The day of an instant is the place's local date: 07:00 UTC on the
    // 23rd is still the 22nd in Seattle.
    const WOutlookDay* day = outlook_day_of(outlook, utc(2026, 12, 23, 7));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->day, 22);
    // An instant outside the forecast has no day, so callers must check for null.
    EXPECT_EQ(outlook_day_of(outlook, utc(2027, 1, 5, 12)), nullptr);
    // The hours start at 08:00, 09:00 and 10:00 UTC, so 10:30 gives index 2: the hour that is
    // still running, not the next one to start.
    EXPECT_EQ(outlook_hour_from(outlook, utc(2026, 12, 22, 10, 30)), 2u);
    // Past the last hour the result is the number of hours, which is not a valid index; compare it
    // with the size before use.
    EXPECT_EQ(outlook_hour_from(outlook, utc(2027, 1, 5, 12)), 168u);
    // Hour 0 is local midnight and hour 10 is 10 am, after the 08:02 sunrise.
    EXPECT_FALSE(outlook.hours[0].isDay);
    EXPECT_TRUE(outlook.hours[10].isDay);
}

TEST(Outlook, OtherUnitsAndUnixTimes_AreTakenToTheFixedOnes)
{
    // The wind values of 1.852 cancel the divisor from km/h to knots, so the expected results are
    // the bare factors to km/h: 1.609344 for miles per hour and 3.6 for metres per second.
    const char* text = R"({"utc_offset_seconds":-18000,
        "hourly_units":{"temperature_2m":"°F","precipitation":"inch","wind_speed_10m":"mp/h",
                        "wind_gusts_10m":"m/s"},
        "hourly":{"time":[1767225600,1767229200],"temperature_2m":[32,212],
                  "precipitation":[1,null],"wind_speed_10m":[1.852,0],"wind_gusts_10m":[1.852,0],
                  "is_day":[0,1]},
        "daily":{"time":[1767225600],"sunrise":[1767268800],"sunset":[null]}})";
    WOutlook outlook;
    std::string why;
    ASSERT_EQ(parse(text, &outlook, &why), WOutlookParse::Read) << why;
    ASSERT_EQ(outlook.hours.size(), 2u);
    // Unix times are already UTC, so the offset of -18000 seconds must not be applied to them. It
    // only decides the local date of a day.
    EXPECT_EQ(outlook.hours[0].time, 1767225600);
    EXPECT_NEAR(outlook.hours[0].temp, 0, 1e-9);
    EXPECT_NEAR(outlook.hours[1].temp, 100, 1e-9);
    EXPECT_NEAR(outlook.hours[0].precip, 25.4, 1e-9);
    // A null in a list of numbers is accepted and becomes the blank mark, so the list keeps its
    // length and later values stay with their hours.
    EXPECT_EQ(outlook.hours[1].precip, kBlankOutlook);
    EXPECT_NEAR(outlook.hours[0].wind, 1.609344, 1e-9);
    EXPECT_NEAR(outlook.hours[0].gusts, 3.6, 1e-9);
    EXPECT_FALSE(outlook.hours[0].isDay);
    EXPECT_TRUE(outlook.hours[1].isDay);
    ASSERT_EQ(outlook.days.size(), 1u);
    // 2026-01-01 00:00 UTC is the 31st of December at UTC-5.
    EXPECT_EQ(outlook.days[0].day, 31);
    EXPECT_EQ(outlook.days[0].sunrise, 1767268800);
    // A null sunset is accepted too, and reads as 0.
    EXPECT_EQ(outlook.days[0].sunset, 0);
}

TEST(Outlook, Failures_SayWhyAndLeaveTheOutlook)
{
    // Each row breaks one thing. The oversized reply is one byte over the limit and holds only
    // blanks, which are not JSON either, so TooLarge shows that the size is checked first.
    const struct {
        const char* name;
        // A std::string with a given length, since the zero byte row needs it: 13 characters of
        // JSON and the zero make 14. Built from the literal alone, the text would end before the
        // zero and the row would test nothing.
        std::string text;
        WOutlookParse result;
        // Only a part of the message, looked for anywhere in the reason, so the wording around it
        // may change without breaking the row.
        const char* reason;
    } cases[] = {
        {"too large", std::string(kMaxOutlookReply + 1, ' '), WOutlookParse::TooLarge,
         "larger than 1 MiB"},
        {"html", "<html><body>Bad gateway</body></html>", WOutlookParse::NotJson,
         "the reply is not JSON"},
        {"zero byte", std::string("{\"hourly\":{}}\0", 14), WOutlookParse::NotJson, "zero byte"},
        {"cut", R"({"hourly":{"time":["2026-03-02T00:00")", WOutlookParse::NotJson, "not JSON"},
        {"service error", R"({"error":true,"reason":"Latitude must be in range of -90 to 90°."})",
         WOutlookParse::ServiceError, "the service says: Latitude must be in range"},
        {"service error without reason", R"({"error":true})", WOutlookParse::ServiceError,
         "the service says: no reason given"},
        {"array", "[1,2]", WOutlookParse::BadShape, "not a JSON object"},
        {"no blocks", R"({"latitude":1})", WOutlookParse::BadShape, "no hourly or daily"},
        {"unequal", R"({"hourly":{"time":["2026-03-02T00:00","2026-03-02T01:00"],
            "temperature_2m":[1]}})",
         WOutlookParse::BadShape, "hourly temperature_2m has 1 values for 2 times"},
        {"daily unequal", R"({"daily":{"time":["2026-03-02"],"sunset":[]}})",
         WOutlookParse::BadShape, "daily sunset has 0 values for 1 times"},
        {"times repeat", R"({"hourly":{"time":["2026-03-02T01:00","2026-03-02T01:00"]}})",
         WOutlookParse::BadShape, "hourly times do not increase (at time[1])"},
        {"times go back", R"({"daily":{"time":["2026-03-03","2026-03-02"]}})",
         WOutlookParse::BadShape, "daily dates do not increase"},
        {"text for a number", R"({"hourly":{"time":["2026-03-02T00:00"],"precipitation":["1"]}})",
         WOutlookParse::BadShape, "hourly precipitation[0] is not a number"},
        {"huge number", R"({"hourly":{"time":["2026-03-02T00:00"],"temperature_2m":[1e300]}})",
         WOutlookParse::BadShape, "is not a number"},
        {"bad time", R"({"hourly":{"time":["2026-02-30T00:00"]}})", WOutlookParse::BadShape,
         "hourly time[0] is not a time"},
        {"time with blanks", R"({"hourly":{"time":["2026- 3-02T00:00"]}})", WOutlookParse::BadShape,
         "is not a time"},
        {"times not a list", R"({"hourly":{"time":"2026-03-02T00:00"}})", WOutlookParse::BadShape,
         "no list of times"},
        {"values not a list", R"({"hourly":{"time":[],"is_day":1}})", WOutlookParse::BadShape,
         "hourly is_day is not a list"},
        {"offset", R"({"utc_offset_seconds":"3600","daily":{"time":[]}})", WOutlookParse::BadShape,
         "utc_offset_seconds"},
        {"offset too far", R"({"utc_offset_seconds":900000,"daily":{"time":[]}})",
         WOutlookParse::BadShape, "utc_offset_seconds"},
        {"unknown unit", R"({"hourly_units":{"temperature_2m":"K"},
            "hourly":{"time":[],"temperature_2m":[]}})",
         WOutlookParse::BadShape, "unit of hourly temperature_2m"},
        {"current not an object", R"({"daily":{"time":[]},"current":[]})", WOutlookParse::BadShape,
         "current weather is not an object"},
        {"sunrise not a time", R"({"daily":{"time":["2026-03-02"],"sunrise":[true]}})",
         WOutlookParse::BadShape, "daily sunrise[0] is not a time"},
    };
    for (const auto& c : cases) {
        WOutlook outlook;
        // The offset of 7 and the three hours are marks from before the call. A reader that filled
        // the outlook while it was still checking would overwrite them in the rows that fail late.
        outlook.utcOffset = 7;
        outlook.hours.resize(3);
        std::string why;
        EXPECT_EQ(parse(c.text, &outlook, &why), c.result) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(outlook.utcOffset, 7) << c.name;
        EXPECT_EQ(outlook.hours.size(), 3u) << c.name;
    }
}

TEST(Outlook, LongAnswer_KeepsTheFirstSixteenDays)
{
    std::string text = R"({"hourly":{"time":[)";
    // 500 hours are nearly 21 days, more than the reader keeps. The surplus is cut off and the
    // result is still Read, not a failure.
    for (int i = 0; i < 500; i++)
        text += (i > 0 ? "," : "") + std::to_string(1767225600 + i * 3600);
    text += "]}}";
    WOutlook outlook;
    ASSERT_EQ(parse(text, &outlook), WOutlookParse::Read);
    EXPECT_EQ(outlook.hours.size(), kMaxOutlookHours);
}

TEST(Outlook, AnswerAtTheEndOfAPage_IsNotReadPast)
{
    // One complete answer, one cut inside a time and one cut right after a key, where a reader
    // would look for the next character.
    const char* texts[] = {
        R"({"hourly":{"time":["2026-03-02T00:00"],"temperature_2m":[1.5]}})",
        R"({"hourly":{"time":["2026-03-02T00)",
        R"({"daily":{"time":["2026-03-02"]},"error")",
    };
    for (const char* text : texts) {
        // The length passed below is strlen of the text, so the reader is told of no terminator.
        // Its result is dropped, because the test is about where reading stops and not about what
        // is found.
        GuardedText guarded(text);
        ASSERT_NE(guarded.get(), nullptr);
        WOutlook outlook;
        (void)parse_outlook(guarded.get(), strlen(text), &outlook);
    }
}

TEST(Outlook, WeatherCodes_MapOntoThePictures)
{
    // The picture numbers are written out here, so a change to the mapping shows up as a failed
    // row. Blank stands for codes outside 0 to 99.
    enum {
        kBlank = 0,
        kSun = 4,
        kPartly = 6,
        kCloud = 8,
        kRain = 10,
        kSnow = 12,
        kLightning = 14,
        kMoon = 16,
        kPartlyNight = 18
    };
    // Only codes 0 to 2 have a picture of their own for the night. Code 29 shows that picture and
    // precipitation are decided separately: it has the lightning picture but does not count as
    // precipitation.
    const struct {
        int32 code;
        int32 day;
        int32 night;
        bool precipitation;
    } cases[] = {
        {0, kSun, kMoon, false},
        {1, kSun, kMoon, false},
        {2, kPartly, kPartlyNight, false},
        {3, kCloud, kCloud, false},
        {45, kCloud, kCloud, false},
        {48, kCloud, kCloud, false},
        {51, kRain, kRain, true},
        {57, kRain, kRain, true},
        {61, kRain, kRain, true},
        {67, kRain, kRain, true},
        {71, kSnow, kSnow, true},
        {77, kSnow, kSnow, true},
        {80, kRain, kRain, true},
        {82, kRain, kRain, true},
        {85, kSnow, kSnow, true},
        {86, kSnow, kSnow, true},
        {95, kLightning, kLightning, true},
        {99, kLightning, kLightning, true},
        {10, kCloud, kCloud, false},
        {29, kLightning, kLightning, false},
        {-1, kBlank, kBlank, false},
        {100, kBlank, kBlank, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wmo_picture(c.code, true), c.day) << c.code;
        EXPECT_EQ(wmo_picture(c.code, false), c.night) << c.code;
        EXPECT_EQ(wmo_is_precipitation(c.code), c.precipitation) << c.code;
    }
    // Every code of the range has a picture and words.
    for (int32 code = 0; code <= 99; code++) {
        // The table above holds only samples; this sweep finds a code in between that was left
        // without a picture or words.
        EXPECT_NE(wmo_picture(code, true), kBlank) << code;
        EXPECT_STRNE(wmo_words(code), "") << code;
    }
    EXPECT_STREQ(wmo_words(61), "Rain");
}
