#include <cstring>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"

TEST(WPrefs, DefaultsOfAFreshRecord)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    EXPECT_TRUE(prefs.opFirstOpen);
    EXPECT_FALSE(prefs.opInDeskbar);
    EXPECT_TRUE(prefs.opMetric);
    EXPECT_TRUE(prefs.opDetailed);
    EXPECT_EQ(prefs.opUpdateSpeed, 15);
    EXPECT_EQ(prefs.opWinRect, BRect(10, 30, 110, 110));
    EXPECT_EQ(prefs.opPrefRect, BRect(200, 200, 500, 600));
    EXPECT_EQ(prefs.opInfoRect, BRect(200, 200, 600, 434));
    EXPECT_STREQ(prefs.opLocName, "None");
    EXPECT_STREQ(prefs.opLocCode, "----");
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

    // The service URLs: the station code and the state's page are appended.
    const char* metar = prefs.opMetarServer;
    EXPECT_EQ(strncmp(metar, "http://", 7), 0) << metar;
    EXPECT_NE(strstr(metar, "/cgi-bin/mgetmetar.pl"), nullptr) << metar;
    size_t n = strlen(metar);
    ASSERT_GE(n, 5u);
    EXPECT_STREQ(metar + n - 5, "cccc=");
    const char* iwin = prefs.opIwinServer;
    EXPECT_EQ(strncmp(iwin, "http://", 7), 0) << iwin;
    n = strlen(iwin);
    ASSERT_GE(n, 6u);
    EXPECT_STREQ(iwin + n - 6, "/iwin/");
}

TEST(WPrefs, SetDefaultsRestoresEveryField)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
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
    ASSERT_EQ(prefs.sem.get(), B_OK);
    EXPECT_EQ(prefs.sem.rel(), B_OK);
    ASSERT_EQ(prefs.sem.get(), B_OK);
    prefs.sem.rel();
}

TEST(CopySetting, CutsToTheFieldAndTerminates)
{
    char field[5];
    memset(field, 'x', sizeof(field));
    copy_setting(field, "ABCDEFG");
    EXPECT_STREQ(field, "ABCD");
    copy_setting(field, "AB");
    EXPECT_STREQ(field, "AB");
    copy_setting(field, nullptr);
    EXPECT_STREQ(field, "");
    char one[1] = {'x'};
    copy_setting(one, "ABC");
    EXPECT_EQ(one[0], '\0');
}
