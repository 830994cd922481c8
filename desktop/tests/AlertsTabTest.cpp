// SPDX-License-Identifier: GPL-3.0-or-later
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "desktop/WAlertNotifier.h"
#include "desktop/WAlertsText.h"
#include "locale/tests/ScopedLocale.h"
#include "settings/WPrefs.h"
#include "weather/WWeather.h"
#include "weather/tests/TzGuard.h"

// Sets the status fields of a record directly, with no update run, and compares the whole text of
// the tab. The first table covers the states without alerts; the second half checks how two alerts
// are laid out one after the other.
TEST(AlertsTab, EachStateSaysWhatItHolds)
{
    // In January this zone is eight hours behind UTC, so 2084205600, which is 18:00 UTC, must read
    // 10:00 am below.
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
        // The same failure text is set for each state, so the rows also prove that only Failed
        // shows it, with a full stop added. Waiting must stay empty in spite of it.
        copy_setting(weather.status.alertText, "Cannot read the alerts for WAZ558: x");
        EXPECT_EQ(alerts_tab_text(weather), c.text);
    }

    WAlert alert;
    alert.event = "Winter Storm Warning";
    alert.headline = "Winter Storm Warning issued by NWS Seattle WA";
    alert.area = "Seattle and Vicinity";
    // The single line break after "6 to" must become a space, while the blank line before "*
    // WHERE" must survive as a paragraph break.
    alert.description = "* WHAT...Heavy snow. Total 6 to\n10 inches.\n\n* WHERE...Seattle.";
    alert.instruction = "Keep a flashlight\nin your car.";
    alert.onset = 2084205600;             // 10:00 am PST, Thursday 17 January 2036
    alert.until = 2084205600 + 25 * 3600; // 11:00 am the next day
    weather.alerts = {alert};
    // The list holds its own copy, so the same variable is changed into the second alert. It keeps
    // the area, description and onset. An end of 0 must read "until further notice", and the empty
    // headline and instruction must leave out their lines without a gap.
    alert.until = 0;
    alert.event = "Wind Advisory";
    alert.headline = "";
    alert.instruction = "";
    weather.alerts.push_back(alert);
    // The loop above left Failed here; the alerts are listed under Current, the state that says
    // "No active alerts" when the list is empty.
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

// The moments of the Alerts tab and of the notifications take the clock
// and the day names of the user's locale; C keeps the applet's own forms,
// "noon" and "midnight" included, which only a 12-hour clock says.
TEST(AlertsTab, MomentsFollowTheLocaleClockAndNames)
{
    TzGuard utc("UTC0");
    // Ends are worded relative to this moment: 1767002400 is 40 minutes later, hence "today";
    // 1767052800 is the midnight that starts Tuesday; 1767691200 is exactly eight days later,
    // where a weekday alone would be ambiguous, so the date is given too.
    const time_t now = 1767000000; // Monday 29 Dec 2025, 9:20 am
    const struct {
        // An onset of 0 means none is known, and the body then starts at "until" with no "from"
        // part.
        time_t onset, until;
        const char* c;
        const char* enUS;
        const char* deDE;
        const char* frFR;
    } kBodies[] = {
        {0, 1767002400, "until 10 am today", "until 10 AM today", "until 10:00 today",
         "until 10:00 today"},
        {0, 1767052800, "until midnight Tuesday", "until midnight Tuesday", "until 00:00 Dienstag",
         "until 00:00 mardi"},
        {0, 1767096000, "until noon Tuesday", "until noon Tuesday", "until 12:00 Dienstag",
         "until 12:00 mardi"},
        {1767052800 + 1800, 1767182400 + 150 * 60, "from 12:30 am Tuesday until 2:30 pm Wednesday",
         "from 12:30 AM Tuesday until 2:30 PM Wednesday",
         "from 00:30 Dienstag until 14:30 Mittwoch", "from 00:30 mardi until 14:30 mercredi"},
        {0, 1767691200, "until 9:20 am Tue 6 Jan", "until 9:20 AM Tue 6 Jan",
         "until 09:20 Di 6 Jan", "until 09:20 mar. 6 janv."},
    };
    const struct {
        const char* locale;
        const char* tab; // 17 Jan 2036, 18:00 UTC
    } kLocales[] = {
        {"C", "Thu 17 Jan, 6:00 pm"},
        {"en_US.UTF-8", "Thu 17 Jan, 6:00 PM"},
        {"de_DE.UTF-8", "Do 17 Jan, 18:00"},
        {"fr_FR.UTF-8", "jeu. 17 janv., 18:00"},
    };
    // The index ties each locale to its column in `expected`, so both must keep the order C,
    // en_US, de_DE, fr_FR.
    for (size_t i = 0; i < std::size(kLocales); i++) {
        SCOPED_TRACE(kLocales[i].locale);
        // English messages: only the forms of the clock and the names change.
        ScopedLocale scope(kLocales[i].locale);
        // Stops the test when the locale is not installed, as the comparisons below would then run
        // under some other locale's forms.
        ASSERT_TRUE(scope.Active()) << "tools/install-deps generates " << kLocales[i].locale;
        // The tab's form has the weekday, date and time together, unlike the notification bodies,
        // which shorten near days.
        EXPECT_EQ(local_time(2084205600), kLocales[i].tab);
        for (const auto& c : kBodies) {
            WAlert alert;
            alert.onset = c.onset;
            alert.until = c.until;
            const char* expected[] = {c.c, c.enUS, c.deDE, c.frFR};
            EXPECT_EQ(alert_notification_body(alert, now), expected[i]);
        }
    }
}

// With the shipped catalogues the sentence is the language's and the clock
// its locale's: "heute 10:00", not "heute 10 am".
TEST(AlertsTab, NotificationMomentsInTheUsersLanguage)
{
    TzGuard utc("UTC0");
    const time_t now = 1767000000; // Monday 29 Dec 2025, 9:20 am
    // The languages order the parts differently: German puts the day before the time, French puts
    // "today" after it. The sentence therefore has to come from the catalogue as a whole and
    // cannot be joined from translated words.
    const struct {
        const char* locale;
        time_t onset, until;
        const char* body;
    } kCases[] = {
        {"de_DE.UTF-8", 0, 1767002400, "bis heute 10:00"},
        {"de_DE.UTF-8", 1767052800 + 1800, 1767182400 + 150 * 60,
         "von Dienstag, 00:30 bis Mittwoch, 14:30"},
        {"fr_FR.UTF-8", 0, 1767002400, "jusqu\xE2\x80\x99\xC3\xA0 10:00 aujourd\xE2\x80\x99hui"},
    };
    for (const auto& c : kCases) {
        // The second argument names the catalogues. The test above leaves it out and so gets
        // German day names inside English sentences.
        ScopedLocale scope(c.locale, NIMBOLO_CATALOGUES);
        ASSERT_TRUE(scope.Active()) << "tools/install-deps generates " << c.locale;
        WAlert alert;
        alert.onset = c.onset;
        alert.until = c.until;
        EXPECT_EQ(alert_notification_body(alert, now), c.body) << c.locale;
    }
}
