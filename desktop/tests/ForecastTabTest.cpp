// SPDX-License-Identifier: GPL-3.0-or-later
// The Forecast tab: the zones' names as the heading with the issue time,
// then the forecast; past the product's expiry it says that it is out of
// date; without a product, the message or the note as they are.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "desktop/WForecastText.h"
#include "settings/WPrefs.h"
#include "weather/WWeather.h"
#include "weather/tests/FakeClock.h"
#include "weather/tests/TzGuard.h"

using updatetest::FakeClock;

namespace
{

std::string sample_page(const char* path)
{
    std::ifstream in(std::string(NIMBOLO_SAMPLE_SERVICE) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ForecastTab, TheHeadingNamesTheZonesAndTheIssueTimeAndAnExpiredOneSaysSo)
{
    TzGuard zone("MST7MDT");
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    WWeather weather(&prefs, nullptr);
    auto clock = std::make_shared<FakeClock>(FakeClock::Mode::Hold);
    weather.SetClock(clock);
    std::string page = sample_page("data/forecasts/zone/co/coz040.txt");
    ASSERT_FALSE(page.empty()) << "no sample page";
    parse_iwin(&weather, "COZ040", page.data());
    weather.status.forecast = WForecastCode::Current;

    // The product runs until 0000 UTC the 23rd (5:00 pm MST the 22nd); the
    // clock starts in January 2025.
    const std::string heading = "Boulder, Denver, Castle Rock, Arapahoe and Adams Counties\n"
                                "Including the cities of Boulder, Denver, and Aurora\n"
                                "Issued 300 AM MST Tue Dec 22 2026\n";
    std::string text = forecast_tab_text(weather);
    EXPECT_EQ(text.rfind(heading + "\nToday: Sunny and windy.", 0), 0u) << text;
    EXPECT_EQ(text.find("COZ038"), std::string::npos) << "the zone codes are shown";
    EXPECT_EQ(text.find("Expired"), std::string::npos) << "before its expiry";

    const bigtime_t kHour = 3600 * kSecond;
    const bigtime_t toExpiry = 1797984000LL * kSecond - FakeClock::kStartWall; // 23 Dec 0000Z
    clock->Advance(0, toExpiry - kHour);
    EXPECT_EQ(forecast_tab_text(weather).find("Expired"), std::string::npos);
    clock->Advance(0, kHour);
    text = forecast_tab_text(weather);
    EXPECT_EQ(
        text.rfind(
            heading + "Expired Tue 22 Dec, 5:00 pm: out of date, no newer forecast has come yet.\n",
            0),
        0u)
        << text;
    EXPECT_NE(text.find("\n\nToday: Sunny and windy."), std::string::npos) << text;
}

TEST(ForecastTab, WithoutAProductTheTextIsShownAsItIs)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    WWeather weather(&prefs, nullptr);
    std::string page = "<PRE>\r\nnothing here\r\n</PRE>";
    parse_iwin(&weather, "COZ040", page.data());
    weather.status.forecast = WForecastCode::Current;
    EXPECT_EQ(forecast_tab_text(weather), weather.GetForeStr());
    // A note says why the tab is empty.
    weather.status.forecast = WForecastCode::Failed;
    copy_setting(weather.status.forecastText, "Cannot read the forecast: refused");
    EXPECT_NE(forecast_tab_text(weather).find("Cannot read the forecast"), std::string::npos);
}

} // namespace
