// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/PhraseTables.h"
#include "weather/WWeather.h"

namespace
{

struct Record {
    // Declared before weather, which is given its address: members are built in this order and
    // destroyed in reverse, so the pointer stays valid throughout.
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    WWeather weather{&prefs, nullptr};
    // With the flag set, the value getters return a single space whatever the fields hold.
    Record() { weather.updating = false; }
};

} // namespace

TEST(DisplayStrings, BlankRecord)
{
    // Nothing is known: no value claims a fact, not even calm air or a sky
    // without weather.
    Record r;
    const WWeather& w = r.weather;
    EXPECT_STREQ(w.GetTempStr(), "?");
    EXPECT_STREQ(w.GetDewStr(), "?");
    EXPECT_STREQ(w.GetVisStr(), "?");
    EXPECT_STREQ(w.GetPresStr(), "?");
    EXPECT_STREQ(w.GetHumStr(), "?");
    EXPECT_STREQ(w.GetSkyStr(), "?");
    EXPECT_STREQ(w.GetCondStr(), "?");
    EXPECT_STREQ(w.GetWindStr(), "?");
    EXPECT_STREQ(w.GetTimeStr(), "");
    EXPECT_STREQ(w.GetForeStr(), "");
    EXPECT_STREQ(w.GetLocStr(), "None");
}

TEST(DisplayStrings, AReportWithoutSkyOrWeatherGroupsNamesNone)
{
    // Once a report gave values, a sky or weather it did not name is none;
    // a wind it did not give stays unknown.
    Record r;
    WWeather& w = r.weather;
    w.temp = 10;
    EXPECT_STREQ(w.GetSkyStr(), "No Information");
    EXPECT_STREQ(w.GetCondStr(), "None");
    EXPECT_STREQ(w.GetWindStr(), "?");
}

TEST(DisplayStrings, WhileUpdatingOnlyForecastAndLocationShow)
{
    Record r;
    WWeather& w = r.weather;
    // Real values go in first, so the spaces expected below can come only from the updating flag
    // and not from blank fields.
    w.temp = 28;
    w.windDir = 10;
    w.windSpeed = 11;
    w.vis = 10;
    w.pres = 30.02;
    w.hum = 51;
    w.sky = 2;
    w.cond = 2;
    w.condQual = 3;
    copy_setting(w.timeStr, "4:51 pm");
    // Five letters and the terminating zero make six bytes; the move then hands the buffer over to
    // the record.
    std::unique_ptr<char[]> text(new char[6]);
    memcpy(text.get(), "Snow.", 6);
    w.SetForecast(std::move(text));
    // The location text comes from the preferences, not from a field of the record.
    copy_setting(r.prefs.opLocName, "Adak");
    w.updating = true;
    for (const char* s :
         {w.GetTempStr(), w.GetDewStr(), w.GetSkyStr(), w.GetCondStr(), w.GetWindStr(),
          w.GetVisStr(), w.GetPresStr(), w.GetHumStr(), w.GetTimeStr()})
        EXPECT_STREQ(s, " ");
    EXPECT_STREQ(w.GetForeStr(), "Snow.");
    EXPECT_STREQ(w.GetLocStr(), "Adak");
}

TEST(DisplayStrings, ValuesInBothUnitSystems)
{
    struct Case {
        bool metric;
        void (*set)(WWeather&);
        const char* (WWeather::*get)() const;
        const char* expected;
    } const cases[] = {
        {true, [](WWeather& w) { w.temp = 28; }, &WWeather::GetTempStr,
         "28 \xC2\xB0"
         "C"},
        {false, [](WWeather& w) { w.temp = 82; }, &WWeather::GetTempStr,
         "82 \xC2\xB0"
         "F"},
        {true, [](WWeather& w) { w.temp = -3; }, &WWeather::GetTempStr,
         "-3 \xC2\xB0"
         "C"},
        {false, [](WWeather& w) { w.dew = 62; }, &WWeather::GetDewStr,
         "62 \xC2\xB0"
         "F"},
        {false, [](WWeather& w) { w.windDir = 10, w.windSpeed = 11; }, &WWeather::GetWindStr,
         "11 knots South"},
        {true, [](WWeather& w) { w.windDir = 10, w.windSpeed = 20; }, &WWeather::GetWindStr,
         "20 kph South"},
        {true, [](WWeather& w) { w.windDir = 1, w.windSpeed = 5; }, &WWeather::GetWindStr,
         "5 kph Variable"},
        {true, [](WWeather& w) { w.windDir = 3, w.windSpeed = 5; }, &WWeather::GetWindStr,
         "5 kph North - NorthEast"},
        // Calm is no wind, from no direction or a variable one; a speed
        // without a direction cannot be shown.
        {true, [](WWeather& w) { w.windDir = 0, w.windSpeed = 0; }, &WWeather::GetWindStr, "Calm"},
        {false, [](WWeather& w) { w.windDir = 1, w.windSpeed = 0; }, &WWeather::GetWindStr, "Calm"},
        {true, [](WWeather& w) { w.windDir = 0, w.windSpeed = 5; }, &WWeather::GetWindStr, "?"},
        {true, [](WWeather& w) { w.windDir = 10, w.windSpeed = kBlankValue; },
         &WWeather::GetWindStr, "?"},
        {true, [](WWeather& w) { w.windDir = 14, w.windSpeed = 185, w.windAbove = true; },
         &WWeather::GetWindStr, "more than 185 kph West"},
        {false, [](WWeather& w) { w.windDir = 14, w.windSpeed = 100, w.windAbove = true; },
         &WWeather::GetWindStr, "more than 100 knots West"},
        {true, [](WWeather& w) { w.vis = 16.09344; }, &WWeather::GetVisStr, "16.1 kilometers"},
        {false, [](WWeather& w) { w.vis = 0.001; }, &WWeather::GetVisStr, "0.0 miles"},
        {false, [](WWeather& w) { w.vis = 0.0625; }, &WWeather::GetVisStr, "0.1 miles"},
        {false, [](WWeather& w) { w.pres = 30.02; }, &WWeather::GetPresStr, "30.0 inHg"},
        {true, [](WWeather& w) { w.pres = 762.508; }, &WWeather::GetPresStr, "762.5 mmHg"},
        {true, [](WWeather& w) { w.hum = 52; }, &WWeather::GetHumStr, "52%"},
        {true, [](WWeather& w) { w.sky = 5; }, &WWeather::GetSkyStr, "Overcast"},
        {true, [](WWeather& w) { w.sky = 2; }, &WWeather::GetSkyStr, "Broken clouds"},
        // Codes out of range show as no information rather than reading
        // past the tables.
        {true, [](WWeather& w) { w.sky = 6; }, &WWeather::GetSkyStr, "No Information"},
        {true, [](WWeather& w) { w.cond = 24; }, &WWeather::GetCondStr, "None"},
        {true, [](WWeather& w) { w.cond = 2, w.condQual = -1; }, &WWeather::GetCondStr, "None"},
        {true, [](WWeather& w) { w.windDir = 18, w.windSpeed = 3; }, &WWeather::GetWindStr, "?"},
    };
    for (const Case& c : cases) {
        Record r;
        r.prefs.opMetric = c.metric;
        c.set(r.weather);
        EXPECT_STREQ((r.weather.*c.get)(), c.expected);
    }
}

TEST(PhraseTables, TextsAsShown)
{
    struct Case {
        int cond, qual;
        const char* phrase;
    } const cases[] = {
        {0, 0, "None"},
        {0, 12, "None"},
        {2, 0, "Rain "},
        {3, 7, "Partial snowfali"},
        {13, 10, "Showers of volcanic ash "},
        {19, 2, "Light standstorm"},
        {19, 7, "Partual sandstorm"},
        {12, 8, "Smoke w/ thunders"},
        {14, 10, "None"},
        {22, 9, "Tornado"},
        {23, 12, "??"},
        {1, 9, "Windy drizzle"},
        {8, 2, "Light hail"},
        {21, 9, "Funnel cloud w/ wind"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(cond_str[c.cond * kCondQualCount + c.qual], c.phrase)
            << c.cond << "," << c.qual;
    // Combinations without a phrase of their own must still hold a string, so a lookup within the
    // table yields no null pointer.
    for (int i = 0; i < kCondCount * kCondQualCount; i++)
        ASSERT_NE(cond_str[i], nullptr) << i;
    // The wind direction code is the index itself: code 3 gives the same words in the wind text
    // above.
    EXPECT_STREQ(winddir_str[3], "North - NorthEast");
    EXPECT_STREQ(winddir_str[5], "East - NorthEast");
    EXPECT_STREQ(winddir_str[17], "North - Northwest");
    EXPECT_STREQ(sky_str[0], "No Information");
    EXPECT_STREQ(sky_str[4], "Few clouds");
}
