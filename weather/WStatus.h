// SPDX-License-Identifier: GPL-3.0-or-later
// What the last update of the weather record did, in a form that the view,
// the information window, the tray and nimbolo-cli all read: a code, the
// words of a failure, and the times the status line is made from.
//
// The status is part of the weather record (WWeather::status) and is
// guarded by its lock, "weather sem", like every other field. The update
// thread writes it; Update writes it when it starts (or cannot start) an
// update. The texts that depend on the time that has passed since ("25 min
// ago", "trying again in 4 min") are made when they are read.
#pragma once

#include <cstddef>
#include <ctime>

#include "support/SupportDefs.h"
#include "weather/WClock.h"

// Not included: the X11 headers that desktop code includes beside this one
// define None, a name of HTTPFailure.
struct HTTPError;

constexpr size_t kStatusTextSize = 256;
// Holds the longest status line: two status texts and the words around them.
constexpr size_t kStatusLineSize = 3 * kStatusTextSize;

// An observation older than this is out of date.
constexpr time_t kStaleAge = 2 * 60 * 60;
// So many failed attempts in a row make the values shown out of date.
constexpr int32 kStaleFailures = 3;

enum class WStatusCode : int32 {
    Waiting,     // nothing has been asked for yet
    NoLocation,  // no location is chosen: nothing is fetched
    BadSettings, // the service addresses cannot be used; `text` says why
    Fetching,    // the first attempt of an update is under way
    Observed,    // the last attempt decoded a report
    NoReport,    // the service answered, but not with a report of the station
    Failed,      // the last attempt failed; `text` says why, `retryAt` when next
};

enum class WForecastCode : int32 {
    Waiting,    // not fetched yet
    Current,    // the zone's product was found
    NoZone,     // the location has no forecast zone: nothing is fetched
    NotCovered, // the page holds no product of the zone; `text` says so
    Failed,     // the page could not be read; `text` says why
};

enum class WAlertCode : int32 {
    Waiting, // not fetched yet
    Off,     // no alert service is set: nothing is fetched
    NoZone,  // the location has no forecast zone: nothing is fetched
    Current, // the alerts of the last update are held
    Failed,  // the last fetch failed; `alertText` says why
};

enum class WOutlookCode : int32 {
    Waiting,       // not fetched yet
    Off,           // no forecast service is set: nothing is fetched
    NoCoordinates, // the station's coordinates are not known; `outlookText` says so
    Current,       // the outlook of the last fetch is held
    Failed,        // the last fetch failed; `outlookText` says why
};

struct WUpdateStatus {
    WStatusCode code = WStatusCode::Waiting;
    // The words of a failure, e.g. "Cannot reach example.org (connection
    // refused)"; for Fetching the host asked.
    char text[kStatusTextSize] = {};
    // An attempt to fetch the report is in flight.
    bool attempting = false;
    // Attempts in a row that failed; 0 after a success.
    int32 failures = 0;
    // When the update thread tries again (boot clock), 0 when it does not.
    bigtime_t retryAt = 0;
    // The observation time of the report held (seconds since the epoch,
    // UTC), 0 when unknown.
    time_t observed = 0;
    // When the service last gave the report held or said it had not
    // changed (seconds since the epoch), 0 when it never did.
    time_t checked = 0;
    // The last check was answered "not modified": the report held is still
    // the service's latest, which the status line tells with `checked`.
    bool confirmed = false;
    WForecastCode forecast = WForecastCode::Waiting;
    char forecastText[kStatusTextSize] = {};
    WAlertCode alerts = WAlertCode::Waiting;
    char alertText[kStatusTextSize] = {};
    // The zone (upper case) the alerts held are of; empty for none.
    char alertZone[8] = {};
    // The hourly and daily forecast of the station's coordinates.
    WOutlookCode outlook = WOutlookCode::Waiting;
    char outlookText[kStatusTextSize] = {};
};

// The words for a failed attempt to fetch the report of `station`, from
// the stream's error.
void describe_report_failure(const HTTPError& error, const char* station, char* text, size_t size);
// The same for the forecast of `zone` (upper case, such as "WAZ558").
void describe_forecast_failure(const HTTPError& error, const char* zone, char* text, size_t size);
// "Cannot read the alerts for WAZ558: " and the reason: the stream's error
// when `error` is given, else `reason` (the reply's fault, lower case).
void describe_alert_failure(const HTTPError* error, const char* reason, const char* zone,
                            char* text, size_t size);

// "Cannot read the hourly forecast for KSEA: " and the reason, as
// describe_alert_failure words it.
void describe_outlook_failure(const HTTPError* error, const char* reason, const char* station,
                              char* text, size_t size);

// How long Retry-After asks to wait (delay-seconds or an HTTP date), in
// microseconds from `now` (wall clock, microseconds); 0 when the value is
// empty, malformed or in the past. Held to at most a day.
bigtime_t retry_after_delay(const char* value, bigtime_t now);
constexpr bigtime_t kMaxRetryAfter = 24 * 60 * kMinuteTime;

// The observation time of a report (the text after the station code): its
// first day/time group ("ddhhmmZ") read as the latest such moment not more
// than a day after `now`, within the current month or the one before. 0
// when the report has no such group.
time_t metar_observation_time(const char* report, time_t now);

// "25 min", "2 h 5 min", "3 days": a span of seconds, cut down to whole
// units (a negative span counts as 0).
void format_age(time_t seconds, char* text, size_t size);
// "8 s", "4 min", "1 h 5 min": a wait of microseconds, rounded up.
void format_wait(bigtime_t microseconds, char* text, size_t size);
