// SPDX-License-Identifier: GPL-3.0-or-later
// The record's texts are looked up in the user's language where they are
// shown: the phrase tables, the wind row (whose order a language may
// change), the ages; what the record keeps stays English.
#include <locale.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "locale/Translate.h"
#include "locale/tests/ScopedLocale.h"
#include "settings/WPrefs.h"
#include "weather/OutlookStrings.h"
#include "weather/WStatus.h"
#include "weather/WWeather.h"
#include "weather/tests/TzGuard.h"

namespace
{

// The German catalogue of tests/data/de.po, for the time of one test.
class German : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fGerman.Active())
            << "the de_DE.UTF-8 locale is not generated (tools/install-deps generates it)";
    }

    ScopedLocale fGerman{"de_DE.UTF-8", NIMBOLO_TEST_LOCALEDIR};

    WPrefs prefs{WPrefsStorage::MemoryOnly};
    WWeather weather{&prefs, nullptr};
};

} // namespace

TEST_F(German, TheRowsAreShownInTheLanguage)
{
    prefs.opMetric = true;
    weather.updating = false;
    weather.temp = 12;
    weather.sky = 5;      // OVC
    weather.cond = 2;     // RA
    weather.condQual = 2; // light
    weather.windDir = 10; // S
    weather.windSpeed = 25;
    EXPECT_STREQ(weather.GetSkyStr(), "Bedeckt");
    EXPECT_STREQ(weather.GetCondStr(), "Leichter Regen");
    // The catalogue puts the direction first, by the arguments' numbers.
    EXPECT_STREQ(weather.GetWindStr(), "Süd, 25 km/h");
    weather.windGust = 40;
    weather.gustAbove = true;
    EXPECT_STREQ(weather.GetWindStr(), "Süd, 25 km/h, Böen mehr als 40");
    weather.windSpeed = 0;
    EXPECT_STREQ(weather.GetWindStr(), "Windstill");
    // A text the catalogue lacks stays English.
    weather.sky = 1;
    EXPECT_STREQ(weather.GetSkyStr(), "Clear");
}

TEST_F(German, TheRecordKeepsEnglishWhatItCompares)
{
    size_t size = strlen(kForecastNotAvailable) + 1;
    std::unique_ptr<char[]> text(new char[size]);
    memcpy(text.get(), kForecastNotAvailable, size);
    weather.SetForecast(std::move(text));
    EXPECT_EQ(std::string(weather.GetForeStr()).rfind("Für dieses Gebiet", 0), 0u)
        << weather.GetForeStr();
    EXPECT_STREQ(weather.fore.get(), kForecastNotAvailable);
}

TEST_F(German, AgesTakeTheLanguagesWords)
{
    char text[32];
    format_age(30, text, sizeof(text));
    EXPECT_STREQ(text, "unter 1 min");
    format_age(3 * 86400, text, sizeof(text));
    EXPECT_STREQ(text, "3 Tage");
}

// The report's time, the forecast's clock and days and the decimals take
// the locale's forms; the decoded values stay numbers.
TEST_F(German, TimesAndDecimalsTakeTheLocalesForms)
{
    TzGuard tz("UTC0");
    prefs.opMetric = true;
    std::string reply = "KXYZ 121651Z 19011KT 9999 FEW020 BKN250 28/17 Q1013 RMK AO2\n";
    parse_metar(&weather, "KXYZ", reply.data());
    weather.updating = false;
    EXPECT_STREQ(weather.timeStr, "16:51");
    EXPECT_STREQ(weather.GetPresStr(), "762,6 mmHg");
    weather.vis = 16.1;
    EXPECT_STREQ(weather.GetVisStr(), "16,1 kilometers");

    char text[32];
    time_t evening = 1767650340; // 2026-01-05 21:59 UTC, a Monday
    EXPECT_STREQ(outlook_clock_str(evening, 0, ClockForm::Minute, text, sizeof(text)), "21:59");
    EXPECT_STREQ(
        outlook_clock_str(evening - 59 * 60 - 6 * 3600, 0, ClockForm::Hour, text, sizeof(text)),
        "15:00");
    WOutlookDay day;
    day.year = 2026;
    day.month = 1;
    day.day = 5;
    EXPECT_STREQ(outlook_day_str(day, text, sizeof(text)), "Mo 5");
    EXPECT_STREQ(outlook_amount_str(1.25, OutlookUnits::Metric, text, sizeof(text)), "1,2 mm");
}
