// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include <gtest/gtest.h>

#include "desktop/WAlertsText.h"
#include "settings/WPrefs.h"
#include "weather/WWeather.h"
#include "weather/tests/TzGuard.h"

TEST(AlertsTab, EachStateSaysWhatItHolds)
{
    TzGuard zone("PST8PDT");
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    WWeather weather(&prefs, nullptr);
    const struct {
        WAlertCode code;
        const char* zone;
        const char* text;
    } empty[] = {
        {WAlertCode::Waiting, "", ""},
        {WAlertCode::Current, "WAZ558", "No active alerts for WAZ558"},
        {WAlertCode::Off, "", "No alert service is set."},
        {WAlertCode::NoZone, "",
         "The location has no forecast zone, and alerts are given by zone."},
        {WAlertCode::Failed, "", "Cannot read the alerts for WAZ558: x."},
    };
    for (const auto& c : empty) {
        weather.status.alerts = c.code;
        copy_setting(weather.status.alertZone, c.zone);
        copy_setting(weather.status.alertText, "Cannot read the alerts for WAZ558: x");
        EXPECT_EQ(alerts_tab_text(weather), c.text);
    }

    WAlert alert;
    alert.event = "Winter Storm Warning";
    alert.headline = "Winter Storm Warning issued by NWS Seattle WA";
    alert.area = "Seattle and Vicinity";
    alert.description = "* WHAT...Heavy snow. Total 6 to\n10 inches.\n\n* WHERE...Seattle.";
    alert.instruction = "Keep a flashlight\nin your car.";
    alert.onset = 2084205600;             // 10:00 am PST, Thursday 17 January 2036
    alert.until = 2084205600 + 25 * 3600; // 11:00 am the next day
    weather.alerts = {alert};
    alert.until = 0;
    alert.event = "Wind Advisory";
    alert.headline = "";
    alert.instruction = "";
    weather.alerts.push_back(alert);
    weather.status.alerts = WAlertCode::Current;
    EXPECT_EQ(alerts_tab_text(weather),
              "Winter Storm Warning\n"
              "Winter Storm Warning issued by NWS Seattle WA\n"
              "From Thu 17 Jan, 10:00 am until Fri 18 Jan, 11:00 am\n"
              "Area: Seattle and Vicinity\n"
              "\n* WHAT...Heavy snow. Total 6 to 10 inches.\n\n* WHERE...Seattle.\n"
              "\nKeep a flashlight in your car.\n"
              "\n\nWind Advisory\n"
              "From Thu 17 Jan, 10:00 am until further notice\n"
              "Area: Seattle and Vicinity\n"
              "\n* WHAT...Heavy snow. Total 6 to 10 inches.\n\n* WHERE...Seattle.\n");
}
