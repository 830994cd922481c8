// SPDX-License-Identifier: GPL-3.0-or-later
// The status of the weather record as the user reads it: the status line,
// the forecast tab's note, and what the view makes of it.

#include <cstdio>
#include <cstring>

#include "locale/Translate.h"
#include "settings/NearestStations.h"
#include "weather/WWeather.h"

namespace
{

// Appends formatted text to text[0, size), always terminated, cut to fit.
template <typename... Args>
void append(char* text, size_t size, const char* format, Args... args)
{
    // strnlen() stops at size, so text must already be terminated within the buffer for anything
    // to be added. A size of 0 leaves here as well, before size - length is used. With size 8 and
    // six characters held, one more fits; with seven, nothing does.
    size_t length = strnlen(text, size);
    if (length + 1 >= size)
        return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    (void)snprintf(text + length, size - length, format, args...);
#pragma GCC diagnostic pop
}

// Both codes open the status line with a reason of their own, so GetStatusStr() asks this before
// it adds the forecast's failure as well.
bool is_failure(WStatusCode code)
{
    return code == WStatusCode::Failed || code == WStatusCode::NoReport;
}

} // namespace

// One field that differs from its blank is enough. Numbers are compared with their blank markers,
// while sky, cond and windDir count as empty at zero.
bool WWeather::HasObservation() const
{
    return timeStr[0] != '\0' || temp != kBlankValue || dew != kBlankValue || sky != 0 ||
           cond != 0 || windDir != 0 || windSpeed != kBlankValue || vis != kBlankReal ||
           pres != kBlankReal || hum != kBlankValue;
}

bool WWeather::IsStale() const
{
    if (!HasObservation())
        return false;
    // Enough failures make the values stale whatever their age, even when the time of observation
    // is unknown.
    if (status.failures >= kStaleFailures)
        return true;
    // The wall clock is brought to whole seconds to match observed. An age of exactly kStaleAge is
    // not yet stale.
    time_t now = time_t(fClock->Now().wall / kSecond);
    return status.observed != 0 && now - status.observed > kStaleAge;
}

bool WWeather::AwaitsValues() const
{
    if (HasObservation())
        return false;
    // Without a location, or with addresses that cannot be used, nothing
    // is under way, whatever the view asked for.
    bool startable =
        status.code != WStatusCode::NoLocation && status.code != WStatusCode::BadSettings;
    return status.attempting || (updating && startable);
}

// Exactly one of HasObservation(), AwaitsValues() and ShowsNoValue() is true for a given state of
// the record.
bool WWeather::ShowsNoValue() const
{
    return !HasObservation() && !AwaitsValues();
}

void WWeather::GetStatusStr(char* text, size_t size) const
{
    if (size == 0)
        return;
    text[0] = '\0';
    WClockReading now = fClock->Now();
    bool stale = IsStale();

    // "Observed 3:53 pm, 25 min ago (out of date)"; after a check that
    // found the same report, also when that was ("checked 2 min ago").
    // `at` has the time, `unknown` says it is not known.
    auto observation = [&](const char* at, const char* unknown) {
        if (timeStr[0] != '\0')
            append(text, size, at, timeStr);
        else
            append(text, size, "%s", unknown);
        char age[64];
        if (status.observed != 0) {
            format_age(time_t(now.wall / kSecond) - status.observed, age, sizeof(age));
            // TRANSLATORS: how long ago the report was observed; %s is
            // "25 min", "3 h 5 min", "2 days" or "under 1 min".
            append(text, size, _(", %s ago"), age);
        }
        if (status.confirmed && status.checked != 0) {
            format_age(time_t(now.wall / kSecond) - status.checked, age, sizeof(age));
            // TRANSLATORS: when the service was last asked and still had the
            // same report; %s as in ", %s ago".
            append(text, size, _(", checked %s ago"), age);
        }
        if (stale)
            append(text, size, "%s", _(" (out of date)"));
    };

    switch (status.code) {
    case WStatusCode::Waiting:
        append(text, size, "%s", _("No update yet"));
        break;
    case WStatusCode::NoLocation:
        // A town of the list far from any station is a place without a
        // station, not a place not chosen.
        // Its forecasts are fetched all the same: their failures follow.
        if (place.name[0] != '\0' && strcmp(place.name, "None") != 0) {
            // TRANSLATORS: %.0f is a distance in kilometres, %s a town.
            append(text, size, _("No weather station within %.0f km of %s"), kStationReachKm,
                   place.name);
            break;
        }
        append(text, size, "%s", _("No location chosen: pick one in the preferences"));
        return;
    case WStatusCode::BadSettings:
        append(text, size, "%s", status.text);
        return;
    case WStatusCode::Fetching:
        append(text, size, "%s", status.text);
        break;
    case WStatusCode::Observed:
        if (HasObservation())
            // TRANSLATORS: %s is the time of the report ("Observed 3:53 pm").
            observation(_("Observed %s"), _("Observed at an unknown time"));
        else
            append(text, size, "%s", _("No values: choose Update to fetch them"));
        break;
    case WStatusCode::NoReport:
    case WStatusCode::Failed:
        append(text, size, "%s", status.text);
        if (status.attempting) {
            append(text, size, "%s", _("; trying again now"));
        } else if (status.retryAt != 0) {
            char wait[64];
            format_wait(status.retryAt - now.boot, wait, sizeof(wait));
            // TRANSLATORS: after a failure; %s is a wait ("30 s", "5 min", "1 h 30 min").
            append(text, size, _("; trying again in %s"), wait);
        }
        if (HasObservation()) {
            append(text, size, ". ");
            // TRANSLATORS: after a failure, the report still shown; %s is its time.
            observation(_("Last report observed %s"), _("Last report observed at an unknown time"));
        }
        break;
    }
    bool forecastFailed =
        status.forecast == WForecastCode::NotCovered || status.forecast == WForecastCode::Failed;
    bool reportShown = !is_failure(status.code) && status.code != WStatusCode::Fetching;
    if (forecastFailed && reportShown)
        append(text, size, ". %s", status.forecastText);
    if (status.alerts == WAlertCode::Failed && reportShown)
        append(text, size, ". %s", status.alertText);
    bool outlookFailed =
        status.outlook == WOutlookCode::Failed || status.outlook == WOutlookCode::NoCoordinates;
    if (outlookFailed && reportShown)
        append(text, size, ". %s", status.outlookText);
}

std::vector<WAlert> WWeather::ShownAlerts() const
{
    return alerts_in_force(alerts, time_t(fClock->Now().wall / kSecond));
}

bool WWeather::GetForecastNote(char* text, size_t size) const
{
    if (size == 0)
        return false;
    text[0] = '\0';
    bool empty = fore == nullptr || fore[0] == '\0';
    bool notAvailable = !empty && strcmp(fore.get(), kForecastNotAvailable) == 0;
    switch (status.forecast) {
    case WForecastCode::Current:
    case WForecastCode::NoZone:
        return false;
    case WForecastCode::NotCovered:
        append(text, size, "%s.", status.forecastText);
        if (notAvailable)
            append(text, size, "\n\n%s", _(kForecastNotAvailable));
        return true;
    case WForecastCode::Failed:
        if (!empty && !notAvailable)
            return false; // an earlier forecast is shown
        append(text, size, "%s.\n\n%s", status.forecastText,
               _("The forecast is asked for again with the next update."));
        return true;
    case WForecastCode::Waiting:
        // The forecast is fetched after the report: say so only while the
        // report is not coming.
        if (!empty ||
            (status.code != WStatusCode::NoLocation && status.code != WStatusCode::BadSettings &&
             status.code != WStatusCode::Failed))
            return false;
        GetStatusStr(text, size);
        if (status.code != WStatusCode::NoLocation && status.code != WStatusCode::BadSettings)
            append(text, size, ".\n\n%s", _("The forecast is fetched once a report has come."));
        return true;
    }
    return false;
}
