// SPDX-License-Identifier: GPL-3.0-or-later
// The words of the update status: failures, waits and ages.

#include "weather/WStatus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "http/HTTPError.h"
#include "locale/Translate.h"
#include "weather/GroupShapes.h"

namespace
{

const char* host_of(const HTTPError& error)
{
    // TRANSLATORS: stands for the host in the status line when the address names none.
    return error.host[0] != '\0' ? error.host : _("the service");
}

// OpenSSL's verification words, shortened to what the user needs.
const char* certificate_reason(const char* detail)
{
    static const struct {
        const char* prefix;
        const char* words;
    } kReasons[] = {
        // TRANSLATORS: why a certificate is not trusted, in "Certificate of
        // %s not trusted (self-signed)".
        {"self-signed certificate", N_("self-signed")},
        {"self signed certificate", N_("self-signed")},
        {"certificate has expired", N_("expired")},
        {"certificate is not yet valid", N_("not yet valid")},
        {"unable to get local issuer certificate", N_("unknown issuer")},
        {"unable to get issuer certificate", N_("unknown issuer")},
        {"unable to verify the first certificate", N_("unknown issuer")},
        {"hostname mismatch", N_("issued for another name")},
        {"certificate revoked", N_("revoked")},
    };
    for (const auto& reason : kReasons) {
        if (strncasecmp(detail, reason.prefix, strlen(reason.prefix)) == 0)
            return _(reason.words);
    }
    return detail;
}

// " (detail)", or nothing for an empty detail.
void parenthesised(const char* detail, char* text, size_t size)
{
    if (detail[0] != '\0')
        snprintf(text, size, _(" (%s)"), detail);
    else if (size > 0)
        text[0] = '\0';
}

// The words for a failure that is not about the resource itself: the
// host, the connection, the certificate, the proxy.
void describe_transport(const HTTPError& error, char* text, size_t size)
{
    const char* host = host_of(error);
    char extra[sizeof(error.detail) + 4];
    parenthesised(error.detail, extra, sizeof(extra));
    switch (error.kind) {
    case HTTPFailure::None:
        snprintf(text, size, _("No answer from %s"), host);
        break;
    case HTTPFailure::BadURL:
        snprintf(text, size, "%s", _("The service address is not an http or https URL"));
        break;
    case HTTPFailure::Resolve:
        snprintf(text, size, _("Cannot reach %s (host name not found)"), host);
        break;
    case HTTPFailure::Refused:
        snprintf(text, size, _("Cannot reach %s (connection refused)"), host);
        break;
    case HTTPFailure::Unreachable:
        snprintf(text, size, _("Cannot reach %s (network unreachable)"), host);
        break;
    case HTTPFailure::TimedOut:
        snprintf(text, size, _("Cannot reach %s (no answer in time)"), host);
        break;
    case HTTPFailure::Interrupted:
        snprintf(text, size, _("Cannot reach %s (interrupted)"), host);
        break;
    case HTTPFailure::Connection:
        snprintf(text, size, _("Cannot reach %s (connection lost)"), host);
        break;
    case HTTPFailure::Certificate: {
        char reason[sizeof(error.detail) + 4];
        parenthesised(certificate_reason(error.detail), reason, sizeof(reason));
        snprintf(text, size, _("Certificate of %s not trusted%s"), host, reason);
        break;
    }
    case HTTPFailure::TLS:
        snprintf(text, size, _("No secure connection to %s%s"), host, extra);
        break;
    case HTTPFailure::Proxy:
        if (error.statusCode != 0)
            snprintf(text, size, _("The proxy %s refused the request (HTTP %ld)"), host,
                     long(error.statusCode));
        else
            snprintf(text, size, _("Cannot reach the proxy %s%s"), host, extra);
        break;
    case HTTPFailure::Status:
        if (error.statusCode == 429 || error.statusCode == 503)
            snprintf(text, size, _("%s is busy (HTTP %ld)"), host, long(error.statusCode));
        else if (error.statusCode >= 500)
            snprintf(text, size, _("%s has a problem (HTTP %ld)"), host, long(error.statusCode));
        else
            snprintf(text, size, _("%s refused the request (HTTP %ld)"), host,
                     long(error.statusCode));
        break;
    case HTTPFailure::NoData:
        snprintf(text, size, _("%s has no data (HTTP %ld)"), host, long(error.statusCode));
        break;
    case HTTPFailure::Redirect:
        snprintf(text, size, _("%s redirected the request%s"), host, extra);
        break;
    case HTTPFailure::Protocol:
        snprintf(text, size, _("%s sent a malformed reply%s"), host, extra);
        break;
    case HTTPFailure::Unsupported:
        snprintf(text, size, _("Cannot talk to %s%s"), host, extra);
        break;
    }
}

// describe_transport for the middle of a sentence: in English a leading
// capital of a plain word goes to lower case. A translation keeps its own
// capitals (German nouns keep theirs).
void describe_transport_inline(const HTTPError& error, char* text, size_t size)
{
    describe_transport(error, text, size);
    static const char kProbe[] = "No answer from %s";
    bool english = _(kProbe) == kProbe;
    if (english && size > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = char(text[0] - 'A' + 'a');
}

// The service has nothing at this address: 404, 410, or 204.
bool is_missing(const HTTPError& error)
{
    return error.kind == HTTPFailure::NoData ||
           (error.kind == HTTPFailure::Status &&
            (error.statusCode == 404 || error.statusCode == 410));
}

bool all_digits(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; text++) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// Does not check its input: the caller has to know that both characters are digits.
int32 two_digits(const char* text)
{
    return (text[0] - '0') * 10 + (text[1] - '0');
}

// The moment of day `day`, `hour`:`minute` UTC in the month `monthsBack`
// before the month of `now`; -1 when the month has no such day.
time_t moment_in_month(const tm& now, int32 monthsBack, int32 day, int32 hour, int32 minute)
{
    tm when = {};
    when.tm_year = now.tm_year;
    // January is 0, so two months back gives -2, which the loop turns into 10, November of the
    // year before.
    when.tm_mon = now.tm_mon - monthsBack;
    while (when.tm_mon < 0) {
        when.tm_mon += 12;
        when.tm_year--;
    }
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    // Kept because timegm rewrites `when`: 31 April comes back as 1 May, month 4 instead of 3, and
    // is refused.
    int32 month = when.tm_mon;
    time_t result = timegm(&when);
    // timegm carries a day the month lacks into the next month.
    if (result == time_t(-1) || when.tm_mon != month)
        return -1;
    return result;
}

} // namespace

void describe_report_failure(const HTTPError& error, const char* station, char* text, size_t size)
{
    if (is_missing(error))
        snprintf(text, size, _("No report for %s at this service (HTTP %ld)"), station,
                 long(error.statusCode != 0 ? error.statusCode : 204));
    else
        describe_transport(error, text, size);
}

void describe_forecast_failure(const HTTPError& error, const char* zone, char* text, size_t size)
{
    if (is_missing(error)) {
        snprintf(text, size, _("No forecast for %s at this service (HTTP %ld)"), zone,
                 long(error.statusCode != 0 ? error.statusCode : 204));
        return;
    }
    char reason[kStatusTextSize];
    describe_transport_inline(error, reason, sizeof(reason));
    snprintf(text, size, _("No forecast for %s: %s"), zone, reason);
}

namespace
{

// "<lead>: " and the stream's error in words, or else `reason`.
void describe_read_failure(const HTTPError* error, const char* reason, const char* lead, char* text,
                           size_t size)
{
    char words[kStatusTextSize];
    if (error != nullptr)
        describe_transport_inline(*error, words, sizeof(words));
    else
        snprintf(words, sizeof(words), "%s", reason != nullptr ? reason : "");
    // TRANSLATORS: what could not be read, then why ("Cannot read the
    // alerts for WAZ558: connection refused").
    snprintf(text, size, _("%s: %s"), lead, words);
}

} // namespace

void describe_alert_failure(const HTTPError* error, const char* reason, const char* zone,
                            char* text, size_t size)
{
    char lead[160];
    snprintf(lead, sizeof(lead), _("Cannot read the alerts for %s"), zone);
    describe_read_failure(error, reason, lead, text, size);
}

void describe_outlook_failure(const HTTPError* error, const char* reason, const char* station,
                              char* text, size_t size)
{
    char lead[160];
    snprintf(lead, sizeof(lead), _("Cannot read the hourly forecast for %s"), station);
    describe_read_failure(error, reason, lead, text, size);
}

bigtime_t retry_after_delay(const char* value, bigtime_t now)
{
    if (value == nullptr)
        return 0;
    while (*value == ' ' || *value == '\t')
        value++;
    char trimmed[64];
    snprintf(trimmed, sizeof(trimmed), "%s", value);
    size_t length = strlen(trimmed);
    while (length > 0 && (trimmed[length - 1] == ' ' || trimmed[length - 1] == '\t'))
        trimmed[--length] = '\0';

    bigtime_t delay = 0;
    if (all_digits(trimmed)) {
        // More digits than a day has seconds are a day all the same.
        delay = length > 6 ? kMaxRetryAfter : bigtime_t(strtol(trimmed, nullptr, 10)) * kSecond;
    } else {
        tm when = {};
        // The names of an HTTP date are English whatever the locale.
        const char* end = strptime_l(trimmed, "%a, %d %b %Y %H:%M:%S GMT", &when, c_locale());
        if (end == nullptr || *end != '\0')
            return 0;
        time_t at = timegm(&when);
        if (at == time_t(-1))
            return 0;
        delay = bigtime_t(at) * kSecond - now;
    }
    if (delay <= 0)
        return 0;
    return delay < kMaxRetryAfter ? delay : kMaxRetryAfter;
}

time_t metar_observation_time(const char* report, time_t now)
{
    if (report == nullptr)
        return 0;
    // The groups are separated by spaces and line feeds, as the decoder
    // splits them.
    const char* p = report;
    for (;;) {
        while (*p == ' ' || *p == '\n')
            p++;
        if (*p == '\0')
            return 0;
        const char* start = p;
        while (*p != '\0' && *p != ' ' && *p != '\n')
            p++;
        char group[16];
        size_t length = size_t(p - start);
        // Only seven characters can be "ddhhmmZ", which also keeps the copy within its buffer. The
        // copy gives is_time_group a terminated text without touching the report.
        if (length != 7)
            continue;
        memcpy(group, start, length);
        group[length] = '\0';
        // The first such group decides: when its numbers are out of range the result is 0, and no
        // later group is tried.
        if (is_time_group(group))
            break;
    }
    const char* group = p - 7;
    int32 day = two_digits(group);
    int32 hour = two_digits(group + 2);
    int32 minute = two_digits(group + 4);
    // timegm would carry an hour of 24 into the next day instead of refusing it.
    if (day < 1 || day > 31 || hour > 23 || minute > 59)
        return 0;
    tm today;
    if (gmtime_r(&now, &today) == nullptr)
        return 0;
    // A report is never from the future; a day of tolerance covers a clock
    // that is behind.
    for (int32 back = 0; back <= 2; back++) {
        // At 00:30 on 1 March, 282350Z is tried as 28 March, which lies ahead, and then found as
        // 28 February. For 310000Z February has no such day, so the search has to go two months
        // back, to 31 January.
        time_t at = moment_in_month(today, back, day, hour, minute);
        if (at != -1 && at <= now + 24 * 60 * 60)
            return at;
    }
    return 0;
}

namespace
{

enum class CountUnit { Seconds, Minutes, Hours, Days };

// "5 s", "25 min", "2 h", "3 days": a count with its unit, by the plural
// rule of the user's language.
void format_count(char* text, size_t size, long count, CountUnit unit)
{
    unsigned long n = static_cast<unsigned long>(count);
    const char* format = "%ld";
    switch (unit) {
    case CountUnit::Seconds:
        // TRANSLATORS: abbreviated seconds of a wait ("trying again in 30 s").
        format = P_("%ld s", "%ld s", n);
        break;
    case CountUnit::Minutes:
        // TRANSLATORS: abbreviated minutes of an age or a wait ("25 min ago").
        format = P_("%ld min", "%ld min", n);
        break;
    case CountUnit::Hours:
        // TRANSLATORS: abbreviated hours of an age or a wait ("2 h ago").
        format = P_("%ld h", "%ld h", n);
        break;
    case CountUnit::Days:
        format = P_("%ld day", "%ld days", n);
        break;
    }
    snprintf(text, size, format, count);
}

// "3 h 5 min".
void format_hours_minutes(char* text, size_t size, long minutes)
{
    // TRANSLATORS: hours and minutes of an age or a wait ("3 h 5 min ago").
    snprintf(text, size, _("%ld h %ld min"), minutes / 60, minutes % 60);
}

} // namespace

void format_age(time_t seconds, char* text, size_t size)
{
    if (seconds < 0)
        seconds = 0;
    time_t minutes = seconds / 60;
    if (minutes < 1)
        // TRANSLATORS: how old a report is, in "Observed 3:53 pm, under 1 min ago".
        snprintf(text, size, "%s", _("under 1 min"));
    else if (minutes < 60)
        format_count(text, size, long(minutes), CountUnit::Minutes);
    else if (minutes < 48 * 60 && minutes % 60 == 0)
        format_count(text, size, long(minutes / 60), CountUnit::Hours);
    else if (minutes < 48 * 60)
        format_hours_minutes(text, size, long(minutes));
    else
        format_count(text, size, long(minutes / (24 * 60)), CountUnit::Days);
}

void format_wait(bigtime_t microseconds, char* text, size_t size)
{
    if (microseconds < 0)
        microseconds = 0;
    bigtime_t seconds = (microseconds + kSecond - 1) / kSecond;
    if (seconds < 60) {
        format_count(text, size, long(seconds < 1 ? 1 : seconds), CountUnit::Seconds);
        return;
    }
    bigtime_t minutes = (seconds + 59) / 60;
    if (minutes < 60)
        format_count(text, size, long(minutes), CountUnit::Minutes);
    else if (minutes % 60 == 0)
        format_count(text, size, long(minutes / 60), CountUnit::Hours);
    else
        format_hours_minutes(text, size, long(minutes));
}
