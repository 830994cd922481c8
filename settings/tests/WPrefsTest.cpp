// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"

TEST(WPrefs, DefaultsOfAFreshRecord)
{
    // With MemoryOnly no settings file takes part, so these are the values the constructor gives,
    // whatever the user running the test has stored.
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    EXPECT_TRUE(prefs.opFirstOpen);
    EXPECT_FALSE(prefs.opInDeskbar);
    EXPECT_TRUE(prefs.opMetric);
    EXPECT_TRUE(prefs.opDetailed);
    EXPECT_EQ(prefs.opUpdateSpeed, 15);
    EXPECT_EQ(prefs.opWinRect, BRect(10, 30, 110, 110));
    EXPECT_EQ(prefs.opPrefRect, BRect(200, 60, 600, 720));
    EXPECT_EQ(prefs.opInfoRect, BRect(200, 200, 600, 434));
    EXPECT_STREQ(prefs.opLocName, "None");
    EXPECT_STREQ(prefs.opLocCode, "----");
    // The literal above and the constant are both checked, so that neither can change without the
    // other.
    EXPECT_STREQ(prefs.opLocCode, kNoLocationCode);
    EXPECT_STREQ(prefs.opLocZone, "------");
    EXPECT_STREQ(prefs.opLocRadar, "---");
    EXPECT_EQ(prefs.rgb.red, 216);
    EXPECT_EQ(prefs.rgb.green, 216);
    EXPECT_EQ(prefs.rgb.blue, 216);
    EXPECT_EQ(prefs.rgb.alpha, 255);
    EXPECT_FALSE(prefs.opUseProxy);
    EXPECT_STREQ(prefs.opProxyServer, "None");
    EXPECT_EQ(prefs.opProxyPort, 0);

    // The service URLs: today's NWS file server, as templates.
    EXPECT_STREQ(prefs.opMetarServer,
                 "https://tgftp.nws.noaa.gov/data/observations/metar/stations/{STATION}.TXT");
    EXPECT_STREQ(prefs.opIwinServer,
                 "https://tgftp.nws.noaa.gov/data/forecasts/zone/{st}/{zone}.txt");
    EXPECT_STREQ(prefs.opAlertServer, "https://api.weather.gov/alerts/active?zone={ZONE}");
    // The forecast asks for the units its reader expects.
    std::string forecast = prefs.opForecastServer;
    // Found at position 0, which means that the address begins with this text; the parameters
    // after it are checked one by one and may stand in any order.
    EXPECT_EQ(
        forecast.find("https://api.open-meteo.com/v1/forecast?latitude={LAT}&longitude={LON}"), 0u);
    EXPECT_NE(forecast.find("&wind_speed_unit=kn"), std::string::npos);
    EXPECT_NE(forecast.find("&timezone=auto"), std::string::npos);
    // Open-Meteo gives Celsius unless asked otherwise, so naming no temperature unit is what keeps
    // the readings in Celsius.
    EXPECT_EQ(forecast.find("temperature_unit"), std::string::npos);
}

TEST(WPrefs, SetDefaultsRestoresEveryField)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    // Fields of different kinds are changed first: a flag, numbers, a rectangle, a string and a
    // colour. Without this the checks would pass even if SetDefaults did nothing.
    prefs.opMetric = false;
    prefs.opUpdateSpeed = 60;
    prefs.opInfoRect = BRect(1, 2, 3, 4);
    copy_setting(prefs.opLocCode, "PADK");
    prefs.rgb = rgb_color{1, 2, 3, 4};
    prefs.opProxyPort = 8080;
    prefs.SetDefaults();
    EXPECT_TRUE(prefs.opMetric);
    EXPECT_EQ(prefs.opUpdateSpeed, 15);
    EXPECT_EQ(prefs.opInfoRect, BRect(200, 200, 600, 434));
    EXPECT_STREQ(prefs.opLocCode, "----");
    EXPECT_EQ(prefs.rgb.red, 216);
    EXPECT_EQ(prefs.opProxyPort, 0);
}

TEST(WPrefs, LockStartsFree)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    // A lock that began as taken would not let this through. Getting it again after the release
    // shows that rel really gave it back.
    ASSERT_EQ(prefs.sem.get(), B_OK);
    EXPECT_EQ(prefs.sem.rel(), B_OK);
    ASSERT_EQ(prefs.sem.get(), B_OK);
    prefs.sem.rel();
}

TEST(CopySetting, CutsToTheFieldAndTerminates)
{
    char field[5];
    // Filled with a byte other than null, so a terminator found later must have been written by
    // copy_setting.
    memset(field, 'x', sizeof(field));
    // Five bytes hold four characters and the null, so "ABCDEFG" ends after the D.
    copy_setting(field, "ABCDEFG");
    EXPECT_STREQ(field, "ABCD");
    copy_setting(field, "AB");
    EXPECT_STREQ(field, "AB");
    copy_setting(field, nullptr);
    EXPECT_STREQ(field, "");
    // There is room for the terminator and nothing else, so none of the text is copied.
    char one[1] = {'x'};
    copy_setting(one, "ABC");
    EXPECT_EQ(one[0], '\0');
}
