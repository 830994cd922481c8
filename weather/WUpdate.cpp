// SPDX-License-Identifier: GPL-3.0-or-later
// WWeather::Update and the update thread.

#include "weather/WUpdate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "http/HTTP_Io.h"
#include "locale/Translate.h"
#include "weather/WAlertsPrefetch.h"
#include "weather/WConditional.h"
#include "weather/WUpdateGate.h"
#include "weather/WWeather.h"

const char kUpdateThreadName[] = "Nimbolo HTTP Update";
const char kDroppedThreadName[] = "Nimbolo dropped update";

namespace
{

constexpr char kPageEnd[] = "</html>";

enum class PageEnd { AtEndTag, AtDataEnd };

// Reads into buffer[0, capacity] until the capacity is reached, the data
// ends or fails, the text holds "</html>" (AtEndTag), or the record is
// being destroyed. The buffer always ends as a terminated text; returns
// the bytes read.
size_t read_page(HTTP_Io& stream, char* buffer, size_t capacity, const WUpdateControl& control,
                 PageEnd end = PageEnd::AtEndTag)
{
    size_t total = 0;
    buffer[0] = '\0';
    while (!control.IsCancelled() && total < capacity) {
        ssize_t n = stream.Read(buffer + total, capacity - total);
        if (n <= 0)
            break;
        // Only the bytes just read and the few before them can complete
        // the end tag, so the search does not start over at every read.
        size_t from = total > sizeof(kPageEnd) - 2 ? total - (sizeof(kPageEnd) - 2) : 0;
        total += size_t(n);
        buffer[total] = '\0';
        if (end == PageEnd::AtEndTag &&
            memmem(buffer + from, total - from, kPageEnd, sizeof(kPageEnd) - 1) != nullptr)
            break;
    }
    return total;
}

// Sets the stream to the page and sends its one GET, so that the reply's
// status, size and type are known; false (the stream's error says why)
// when no 2xx reply came.
bool open_page(HTTP_Io& stream, const char* url)
{
    return stream.SetTo(url, 0, false) == B_OK && stream.Read(nullptr, 0) >= 0;
}

// The capacity of the page buffer for the size the server announced.
size_t page_capacity(int64 announced)
{
    if (announced < 0)
        return kDefaultPageCapacity;
    return size_t(std::min<int64>(announced, int64(kMaxPageCapacity)));
}

// Runs `change` on the record under "weather sem", the thread being inside
// the record (EnterRecord); false when the record is being destroyed or
// has dropped the request, also when that began while the thread waited
// for the lock (nothing changed). The record holds the weather of one
// place, and a request of another place changes nothing of it.
template <typename Change>
bool change_record(const httpThreadData& request, WUpdateControl& control, Change change)
{
    if (!control.EnterRecord())
        return false;
    control.SetStage(WUpdateControl::Stage::WaitingForRecord);
    bool changed = false;
    {
        WSemHolder hold(request.weather->sem);
        const WPlace& place = request.weather->place;
        if (hold.IsHeld() && !control.IsCancelled() && strcmp(place.code, request.station) == 0 &&
            strcmp(place.zone, request.zone) == 0) {
            change(*request.weather);
            changed = true;
        }
    }
    control.LeaveRecord();
    return changed;
}

time_t wall_seconds(const WClock& clock)
{
    return time_t(clock.Now().wall / kSecond);
}

enum class ReportOutcome { Decoded, NotInReply, Failed, Stopped };

// Decodes the report of the reply, or records that the reply held none.
// A reply without the report counts as a failed attempt only when its
// reading failed (the reply is then incomplete, not wrong).
ReportOutcome decode_report(const httpThreadData& request, WUpdateControl& control, char* reply,
                            const HTTPError& readError, const char* host)
{
    char* report = metar_find_report(request.station, reply);
    if (report == nullptr && readError.Failed())
        return ReportOutcome::Failed;
    time_t observed =
        report != nullptr ? metar_observation_time(report, wall_seconds(*request.clock)) : 0;
    bool changed = change_record(request, control, [&](WWeather& w) {
        WUpdateStatus& status = w.status;
        status.attempting = false;
        status.retryAt = 0;
        if (report != nullptr) {
            metar_decode_report(&w, report);
            status.code = WStatusCode::Observed;
            status.text[0] = '\0';
            status.failures = 0;
            status.observed = observed;
            status.checked = wall_seconds(*request.clock);
            status.confirmed = false;
        } else {
            status.code = WStatusCode::NoReport;
            snprintf(status.text, sizeof(status.text), _("No report for %s in the reply of %.200s"),
                     request.station, host);
            status.failures++;
        }
    });
    if (!changed)
        return ReportOutcome::Stopped;
    return report != nullptr ? ReportOutcome::Decoded : ReportOutcome::NotInReply;
}

// The pause after a failed attempt: the back-off step, or longer when the
// service asked for it (Retry-After on 429 and 503).
bigtime_t pause_after(const HTTPError& error, bigtime_t step, const WClock& clock)
{
    if (error.kind == HTTPFailure::Status && (error.statusCode == 429 || error.statusCode == 503))
        return std::max(step, retry_after_delay(error.retryAfter, clock.Now().wall));
    return step;
}

// The validators the record holds for `page`, when `holds` says it holds
// what they describe; false when the record is being destroyed.
template <typename Holds>
bool held_validators(const httpThreadData& request, WUpdateControl& control, WPage page,
                     Holds holds, WPageValidators* held)
{
    return change_record(request, control, [&](WWeather& w) {
        if (holds(w))
            *held = w.pages[int32(page)];
    });
}

// Remembers the validators of the reply just installed as `page`.
bool keep_validators(const httpThreadData& request, WUpdateControl& control, const HTTP_Io& stream,
                     const char* url, WPage page)
{
    WPageValidators fresh;
    note_validators(stream, url, &fresh);
    return change_record(request, control, [&](WWeather& w) { w.pages[int32(page)] = fresh; });
}

// The report: attempts until one gets an answer from the service, with a
// pause that doubles after each failure. False when the record is being
// destroyed; *changed false when the service said the report held has not
// changed (the record then keeps it).
bool fetch_report(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                  bool* changed)
{
    std::unique_ptr<char[]> reply(new (std::nothrow) char[kReportCapacity + 1]);
    if (reply == nullptr)
        return false;
    char host[256];
    url_host(request.metarUrl, host, sizeof(host));
    WClock& clock = *request.clock;
    bigtime_t cap = std::max(
        request.updateInterval > 0 ? request.updateInterval : kRetryCapWithoutTimer, kRetryPause);
    bigtime_t step = kRetryPause;
    WPageValidators held;
    if (!held_validators(
            request, control, WPage::Report, [](const WWeather& w) { return w.HasObservation(); },
            &held))
        return false;
    WAskIfChanged ask(stream, held, request.metarUrl);
    for (int32 attempt = 0;; attempt++) {
        if (control.IsCancelled())
            return false;
        if (attempt > 0) {
            // While the record has no values, the view shows that an
            // attempt is under way.
            bool tell = false;
            if (!change_record(request, control, [&](WWeather& w) {
                    w.status.attempting = true;
                    tell = !w.HasObservation();
                }))
                return false;
            if (tell && !control.PostToTarget(request.target, kWeatherHasData))
                return false;
        }
        if (request.useProxy)
            stream.UseProxy(request.proxyServer, request.proxyPort);
        control.SetStage(WUpdateControl::Stage::Opening);
        stream.SetDeadline(system_time() + kPageTimeLimit);
        if (open_page(stream, request.metarUrl)) {
            control.SetStage(WUpdateControl::Stage::Reading);
            read_page(stream, reply.get(), kReportCapacity, control);
            if (control.IsCancelled())
                return false;
            switch (decode_report(request, control, reply.get(), stream.LastError(), host)) {
            case ReportOutcome::Decoded:
                return keep_validators(request, control, stream, request.metarUrl, WPage::Report);
            case ReportOutcome::NotInReply:
                return true;
            case ReportOutcome::Stopped:
                return false;
            case ReportOutcome::Failed:
                break;
            }
        } else if (is_not_modified(stream)) {
            *changed = false;
            return change_record(request, control, [&](WWeather& w) {
                w.status.attempting = false;
                w.status.retryAt = 0;
                w.status.failures = 0;
                w.status.checked = wall_seconds(clock);
                w.status.confirmed = true;
            });
        }
        if (control.IsCancelled())
            return false;
        HTTPError error = stream.LastError();
        if (error.host[0] == '\0')
            snprintf(error.host, sizeof(error.host), "%s", host);
        bigtime_t pause = pause_after(error, step, clock);
        if (!change_record(request, control, [&](WWeather& w) {
                WUpdateStatus& status = w.status;
                status.code = WStatusCode::Failed;
                describe_report_failure(error, request.station, status.text, sizeof(status.text));
                status.failures++;
                status.attempting = false;
                status.retryAt = clock.Now().boot + pause;
            }))
            return false;
        if (!control.PostToTarget(request.target, kWeatherHasData))
            return false;
        if (!control.Pause(clock, pause))
            return false;
        step = std::min(step * 2, cap);
    }
}

void upper_zone(const char* zone, char (&upper)[kLocZoneSize])
{
    copy_setting(upper, zone);
    for (char* c = upper; *c != '\0'; c++)
        *c = char(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
}

// Installs the result of the forecast stage: the extracted text, or, when
// the page could not be read, the reason (a forecast of an earlier update
// stays then; without one the not-available message is installed).
bool install_forecast(const httpThreadData& request, WUpdateControl& control, const char* page,
                      const HTTPError& error)
{
    if (!control.EnterRecord())
        return false;
    std::unique_ptr<char[]> text = iwin_extract(request.weather, request.zone, page);
    control.LeaveRecord();
    bool covered = strcmp(text.get(), kForecastNotAvailable) != 0;
    char zone[kLocZoneSize];
    upper_zone(request.zone, zone);
    return change_record(request, control, [&](WWeather& w) {
        WUpdateStatus& status = w.status;
        if (covered) {
            status.forecast = WForecastCode::Current;
            status.forecastText[0] = '\0';
        } else if (error.Failed()) {
            bool kept =
                status.forecast == WForecastCode::Current && w.fore != nullptr && w.fore[0] != '\0';
            status.forecast = WForecastCode::Failed;
            describe_forecast_failure(error, zone, status.forecastText,
                                      sizeof(status.forecastText));
            if (kept)
                return; // the earlier forecast stays, and goes with `text`
        } else {
            status.forecast = WForecastCode::NotCovered;
            snprintf(status.forecastText, sizeof(status.forecastText), _("No forecast for %s"),
                     zone);
        }
        w.fore.swap(text);
    });
    // The previous forecast goes with `text`, outside the lock.
}

// A location without a forecast zone: nothing to fetch.
bool install_no_zone(const httpThreadData& request, WUpdateControl& control)
{
    size_t size = strlen(kForecastNotAvailable) + 1;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size]);
    if (text == nullptr)
        return false;
    memcpy(text.get(), kForecastNotAvailable, size);
    return change_record(request, control, [&](WWeather& w) {
        w.status.forecast = WForecastCode::NoZone;
        w.status.forecastText[0] = '\0';
        w.fore.swap(text);
    });
}

// The forecast page: one attempt; without it the forecast stays as it was.
// *changed false when the service said the forecast held has not changed.
bool fetch_forecast(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                    bool* changed)
{
    if (strcmp(request.zone, kNoZoneCode) == 0)
        return install_no_zone(request, control);
    if (request.useProxy)
        stream.UseProxy(request.proxyServer, request.proxyPort);
    WPageValidators held;
    if (!held_validators(
            request, control, WPage::Forecast,
            [](const WWeather& w) {
                return w.status.forecast == WForecastCode::Current && w.fore != nullptr &&
                       w.fore[0] != '\0';
            },
            &held))
        return false;
    WAskIfChanged ask(stream, held, request.iwinUrl);
    control.SetStage(WUpdateControl::Stage::Opening);
    stream.SetDeadline(system_time() + kPageTimeLimit);
    if (!open_page(stream, request.iwinUrl)) {
        if (is_not_modified(stream)) {
            *changed = false;
            return true;
        }
        HTTPError error = stream.LastError();
        if (!control.Pause(*request.clock, kRetryPause))
            return false;
        if (error.host[0] == '\0')
            url_host(request.iwinUrl, error.host, sizeof(error.host));
        return install_forecast(request, control, "", error);
    }
    if (control.IsCancelled())
        return false;
    // An inflated page has no announced size: its limit is the largest.
    int64 announced = int64(stream.IsCompressed() ? kMaxPageCapacity : kDefaultPageCapacity);
    (void)stream.GetSize(&announced);
    size_t capacity = page_capacity(announced);
    std::unique_ptr<char[]> page(new (std::nothrow) char[capacity + 1]);
    if (page == nullptr)
        return false;
    control.SetStage(WUpdateControl::Stage::Reading);
    read_page(stream, page.get(), capacity, control);
    if (control.IsCancelled())
        return false;
    if (!install_forecast(request, control, page.get(), stream.LastError()))
        return false;
    return stream.LastError().Failed() ||
           keep_validators(request, control, stream, request.iwinUrl, WPage::Forecast);
}

enum class JsonBody { Read, NotJson, TooLarge, NoMemory };

// The body of an opened reply that must be JSON of at most `limit` bytes:
// its media type into `type` (256 bytes), then the body into `body` unless
// the type is not JSON or the size announced is past the limit. One byte
// more than allowed is read, so that the parser tells a reply too large
// that did not announce its size. The caller looks at the stream's error.
// `stages` (may be null) is told when the reading starts.
JsonBody read_json_body(HTTP_Io& stream, const WUpdateControl& control, WUpdateControl* stages,
                        size_t limit, char* type, std::unique_ptr<char[]>* body, size_t* length)
{
    (void)stream.GetType(type);
    if (!is_json_media_type(type))
        return JsonBody::NotJson;
    int64 announced = -1;
    if (stream.GetSize(&announced) != B_OK)
        announced = -1;
    if (announced > int64(limit))
        return JsonBody::TooLarge;
    size_t capacity = announced >= 0 ? size_t(announced) : limit + 1;
    body->reset(new (std::nothrow) char[capacity + 1]);
    if (*body == nullptr)
        return JsonBody::NoMemory;
    if (stages != nullptr)
        stages->SetStage(WUpdateControl::Stage::Reading);
    *length = read_page(stream, body->get(), capacity, control, PageEnd::AtDataEnd);
    return JsonBody::Read;
}

// A JSON reply read whole, or why there is none.
struct JsonReply {
    std::unique_ptr<char[]> text; // length + 1 bytes, the last one free
    size_t length = 0;
    // The stream's failure when `transport`, else the reply's in `reason`.
    bool transport = false;
    HTTPError error;
    char reason[kStatusTextSize] = "";

    const HTTPError* Error() const { return transport ? &error : nullptr; }
};

enum class JsonRead { Read, Failed, Stopped };

// Opens `url` and reads its reply, which must be JSON of at most `limit`
// bytes (`limitWords` names the limit for the user). Stopped when the
// record is being destroyed or no buffer could be had.
JsonRead read_json_reply(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                         const char* url, size_t limit, const char* limitWords, JsonReply* reply)
{
    auto transport_failure = [&] {
        reply->transport = true;
        reply->error = stream.LastError();
        if (reply->error.host[0] == '\0')
            url_host(url, reply->error.host, sizeof(reply->error.host));
        return JsonRead::Failed;
    };
    if (request.useProxy)
        stream.UseProxy(request.proxyServer, request.proxyPort);
    control.SetStage(WUpdateControl::Stage::Opening);
    stream.SetDeadline(system_time() + kPageTimeLimit);
    bool opened = open_page(stream, url);
    if (control.IsCancelled())
        return JsonRead::Stopped;
    if (!opened)
        return transport_failure();
    char type[256] = "";
    switch (read_json_body(stream, control, &control, limit, type, &reply->text, &reply->length)) {
    case JsonBody::NotJson:
        snprintf(reply->reason, sizeof(reply->reason), _("the reply is %.100s, not JSON"), type);
        return JsonRead::Failed;
    case JsonBody::TooLarge:
        snprintf(reply->reason, sizeof(reply->reason), _("the reply is larger than %s"),
                 limitWords);
        return JsonRead::Failed;
    case JsonBody::NoMemory:
        return JsonRead::Stopped;
    case JsonBody::Read:
        break;
    }
    if (control.IsCancelled())
        return JsonRead::Stopped;
    if (stream.LastError().Failed())
        return transport_failure();
    return JsonRead::Read;
}

// Records a failed fetch of the alerts; the alerts held stay, unless they
// are of another zone.
bool install_alert_failure(const httpThreadData& request, WUpdateControl& control,
                           const HTTPError* error, const char* reason)
{
    char zone[kLocZoneSize];
    upper_zone(request.zone, zone);
    std::vector<WAlert> dropped;
    return change_record(request, control, [&](WWeather& w) {
        w.status.alerts = WAlertCode::Failed;
        describe_alert_failure(error, reason, zone, w.status.alertText, sizeof(w.status.alertText));
        if (strcmp(w.status.alertZone, zone) != 0) {
            w.alerts.swap(dropped);
            w.status.alertZone[0] = '\0';
        }
    });
}

// No alerts are fetched (no alert service, or no zone): none are held.
bool install_no_alerts(const httpThreadData& request, WUpdateControl& control)
{
    bool noZone = strcmp(request.zone, kNoZoneCode) == 0;
    std::vector<WAlert> dropped;
    return change_record(request, control, [&](WWeather& w) {
        w.status.alerts = noZone ? WAlertCode::NoZone : WAlertCode::Off;
        w.status.alertText[0] = '\0';
        w.status.alertZone[0] = '\0';
        w.alerts.swap(dropped);
    });
}

// The validators of the alerts held, when they are of the request's zone;
// false when the record is being destroyed.
bool held_alert_validators(const httpThreadData& request, WUpdateControl& control,
                           WPageValidators* held)
{
    char zone[kLocZoneSize];
    upper_zone(request.zone, zone);
    return held_validators(
        request, control, WPage::Alerts,
        [&](const WWeather& w) {
            return w.status.alerts == WAlertCode::Current && strcmp(w.status.alertZone, zone) == 0;
        },
        held);
}

// The alerts' GET and body, into `out`; touches neither the record nor the
// view, so that it may run on a helper thread. `stages` (null there) is
// told where the work stands.
void read_alerts(const httpThreadData& request, const WPageValidators& held, HTTP_Io& stream,
                 const WUpdateControl& control, WUpdateControl* stages, WAlertsReply* out)
{
    if (request.useProxy)
        stream.UseProxy(request.proxyServer, request.proxyPort);
    if (stages != nullptr)
        stages->SetStage(WUpdateControl::Stage::Opening);
    stream.SetDeadline(system_time() + kPageTimeLimit);
    // The service answers in GeoJSON when asked for it; the User-Agent
    // that it requires is among the stream's fixed headers. The headers
    // go with the stream's requests until `ask` goes.
    (void)stream.AddExtraHeader("Accept", "application/geo+json");
    WAskIfChanged ask(stream, held, request.alertUrl);
    out->opened = open_page(stream, request.alertUrl);
    out->notModified = !out->opened && is_not_modified(stream);
    out->error = stream.LastError();
    if (out->error.host[0] == '\0')
        url_host(request.alertUrl, out->error.host, sizeof(out->error.host));
    if (!out->opened || control.IsCancelled())
        return;
    // The type is looked at again by the caller; a body that could not be
    // had counts as too large.
    switch (read_json_body(stream, control, stages, kMaxAlertsReply, out->type, &out->body,
                           &out->length)) {
    case JsonBody::NotJson:
        return;
    case JsonBody::TooLarge:
    case JsonBody::NoMemory:
        out->tooLarge = true;
        return;
    case JsonBody::Read:
        break;
    }
    out->error = stream.LastError();
    if (out->error.host[0] == '\0')
        url_host(request.alertUrl, out->error.host, sizeof(out->error.host));
    note_validators(stream, request.alertUrl, &out->validators);
}

// The alerts of the zone: one attempt (or the helper's, `prefetch`). The
// reply must be JSON of at most kMaxAlertsReply bytes with a list of
// features; anything else is a failure that leaves the alerts held as they
// were. *changed false when the service said the alerts held have not
// changed.
bool fetch_alerts(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                  bool* changed, WAlertsPrefetch* prefetch = nullptr)
{
    WAlertsReply reply;
    if (prefetch != nullptr) {
        if (!prefetch->Wait(&reply))
            return false;
    } else {
        WPageValidators held;
        if (!held_alert_validators(request, control, &held))
            return false;
        read_alerts(request, held, stream, control, &control, &reply);
    }
    if (control.IsCancelled())
        return false;
    if (reply.notModified) {
        *changed = false;
        return true;
    }
    if (!reply.opened)
        return install_alert_failure(request, control, &reply.error, nullptr);
    if (!is_json_media_type(reply.type)) {
        char reason[kStatusTextSize];
        snprintf(reason, sizeof(reason), _("the reply is %.100s, not JSON"), reply.type);
        return install_alert_failure(request, control, nullptr, reason);
    }
    if (reply.tooLarge)
        return install_alert_failure(request, control, nullptr,
                                     _("the reply is larger than 2 MiB"));
    if (reply.error.Failed())
        return install_alert_failure(request, control, &reply.error, nullptr);
    std::vector<WAlert> alerts;
    char reason[kStatusTextSize];
    WAlertsParse parsed = parse_alerts(reply.body.get(), reply.length, wall_seconds(*request.clock),
                                       &alerts, reason, sizeof(reason));
    reply.body.reset();
    if (parsed != WAlertsParse::Read)
        return install_alert_failure(request, control, nullptr, reason);
    char zone[kLocZoneSize];
    upper_zone(request.zone, zone);
    return change_record(request, control, [&](WWeather& w) {
        w.status.alerts = WAlertCode::Current;
        w.status.alertText[0] = '\0';
        copy_setting(w.status.alertZone, zone);
        w.alerts.swap(alerts);
        w.pages[int32(WPage::Alerts)] = reply.validators;
    });
    // The alerts held before go with `alerts`, outside the lock.
}

// The scheme, host and port of a URL ("https://api.weather.gov") are
// those of `other`: the two pages go to one place.
bool same_place(const char* url, const char* other)
{
    auto origin_length = [](const char* u) {
        const char* start = strstr(u, "://");
        start = start != nullptr ? start + 3 : u;
        return size_t(start - u) + strcspn(start, "/?#");
    };
    size_t length = origin_length(url);
    return length == origin_length(other) && strncasecmp(url, other, length) == 0;
}

// Starts the alerts' GET on a helper thread when they come from another
// place than the report and the forecast; false when they are to be
// fetched in turn (or the record is being destroyed: `control` says).
bool prefetch_alerts(const httpThreadData& request, WUpdateControl& control,
                     WAlertsPrefetch* prefetch)
{
    if (request.alertUrl[0] == '\0' || same_place(request.alertUrl, request.metarUrl) ||
        (strcmp(request.zone, kNoZoneCode) != 0 && same_place(request.alertUrl, request.iwinUrl)))
        return false;
    WPageValidators held;
    if (!held_alert_validators(request, control, &held))
        return false;
    return prefetch->Start(
        [&request, held, &control](HTTP_Io& stream, WAlertsReply* reply) {
            read_alerts(request, held, stream, control, nullptr, reply);
        },
        request.pool);
}

// Records a failed fetch of the outlook; the outlook held stays.
bool install_outlook_failure(const httpThreadData& request, WUpdateControl& control,
                             const HTTPError* error, const char* reason)
{
    return change_record(request, control, [&](WWeather& w) {
        w.status.outlook = WOutlookCode::Failed;
        describe_outlook_failure(error, reason, request.noStation ? w.place.name : request.station,
                                 w.status.outlookText, sizeof(w.status.outlookText));
    });
}

// The hourly and daily forecast of the station's coordinates: one
// attempt, at most every kOutlookInterval for the same address (a failed
// attempt counts: the service's quota is spent by asking). The reply must
// be a forecast of at most kMaxOutlookReply bytes; anything else is a
// failure that leaves the outlook held as it was. `shown` tells whether
// the record changed in a way the view shows.
bool fetch_outlook(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                   bool* shown)
{
    *shown = true;
    if (request.outlookUrl[0] == '\0') {
        std::shared_ptr<const WOutlook> dropped;
        return change_record(request, control, [&](WWeather& w) {
            *shown = w.outlook != nullptr || request.outlookNoCoordinates ||
                     w.status.outlook == WOutlookCode::Failed;
            w.status.outlookText[0] = '\0';
            w.status.outlook = WOutlookCode::Off;
            if (request.outlookNoCoordinates) {
                w.status.outlook = WOutlookCode::NoCoordinates;
                snprintf(w.status.outlookText, sizeof(w.status.outlookText),
                         _("No hourly forecast for %s: its coordinates are not known"),
                         request.station);
            }
            w.outlook.swap(dropped);
            w.outlookAskedUrl.clear();
        });
    }
    WClockReading now = request.clock->Now();
    bool due = false;
    if (!change_record(request, control, [&](WWeather& w) {
            bool never = w.outlookAsked.boot == 0 && w.outlookAsked.wall == 0;
            due = never || w.outlookAskedUrl != request.outlookUrl ||
                  interval_passed(w.outlookAsked, now, kOutlookInterval);
            if (due) {
                w.outlookAsked = now;
                w.outlookAskedUrl = request.outlookUrl;
            }
        }))
        return false;
    if (!due) {
        *shown = false;
        return true;
    }
    JsonReply reply;
    switch (read_json_reply(request, control, stream, request.outlookUrl, kMaxOutlookReply, "1 MiB",
                            &reply)) {
    case JsonRead::Stopped:
        return false;
    case JsonRead::Failed:
        return install_outlook_failure(request, control, reply.Error(), reply.reason);
    case JsonRead::Read:
        break;
    }
    auto read = std::make_shared<WOutlook>();
    char reason[kStatusTextSize];
    if (parse_outlook(reply.text.get(), reply.length, read.get(), reason, sizeof(reason)) !=
        WOutlookParse::Read)
        return install_outlook_failure(request, control, nullptr, reason);
    reply.text.reset();
    std::shared_ptr<const WOutlook> outlook = std::move(read);
    return change_record(request, control, [&](WWeather& w) {
        w.status.outlook = WOutlookCode::Current;
        w.status.outlookText[0] = '\0';
        w.outlook.swap(outlook);
    });
    // The outlook held before goes with `outlook`, outside the lock.
}

// The stages. Returns early, releasing what it holds, once the record
// is being destroyed.
void run_update(const httpThreadData& request, WUpdateControl& control)
{
    if (!control.TakeTurn())
        return;
    HTTP_Io stream;
    stream.UsePool(request.pool);
    stream.SetAcceptCompressed(true);
    // A page the service says has not changed is not redrawn.
    bool changed = true;
    if (request.alertsOnly) {
        bool fetched = request.alertUrl[0] != '\0'
                           ? fetch_alerts(request, control, stream, &changed)
                           : install_no_alerts(request, control);
        if (fetched && changed)
            (void)control.PostToTarget(request.target, kWeatherHasData);
        return;
    }
    // Alerts from another host are asked for at once, beside the report.
    WAlertsPrefetch prefetch(request.control);
    bool prefetched = prefetch_alerts(request, control, &prefetch);
    if (!request.noStation && (!fetch_report(request, control, stream, &changed) ||
                               (changed && !control.PostToTarget(request.target, kWeatherHasData))))
        return;
    // Without alerts to fetch, the forecast's post shows that none are held.
    bool alerts = request.alertUrl[0] != '\0';
    if (!alerts && !install_no_alerts(request, control))
        return;
    changed = true;
    if (!fetch_forecast(request, control, stream, &changed) ||
        (changed && !control.PostToTarget(request.target, kWeatherHasData)))
        return;
    if (alerts) {
        changed = true;
        if (!fetch_alerts(request, control, stream, &changed, prefetched ? &prefetch : nullptr) ||
            (changed && !control.PostToTarget(request.target, kWeatherHasData)))
            return;
    }
    bool shown = false;
    if (!fetch_outlook(request, control, stream, &shown) || !shown)
        return;
    (void)control.PostToTarget(request.target, kWeatherHasData);
}

} // namespace

int32 httpThreadFunc(void* data)
{
    std::unique_ptr<httpThreadData> request(static_cast<httpThreadData*>(data));
    std::shared_ptr<WUpdateControl> control = request->control;
    run_update(*request, *control);
    request.reset();
    control->Finish();
    return 1;
}

void WWeather::Update()
{
    Start(UpdateStages::All);
}

void WWeather::UpdateAlerts()
{
    Start(UpdateStages::AlertsOnly);
}

void WWeather::Start(UpdateStages stages)
{
    bool alertsOnly = stages == UpdateStages::AlertsOnly;
    if (prefs == nullptr || fStopped)
        return;
    WClockReading now = fClock->Now();
    std::unique_ptr<httpThreadData> request(new (std::nothrow) httpThreadData());
    if (request == nullptr)
        return;
    // Settings that would make a longer URL than the request can hold are
    // not fetched at all: a cut URL would ask for something else.
    char problem[kStatusTextSize] = "";
    bool chosen = false;
    bool filled = false;
    WPlace asked;
    {
        WSemHolder hold(prefs->sem);
        if (!hold.IsHeld())
            return;
        // The alerts need a zone only, which fill_request looks at.
        // A record of one place of the list fetches that place; any other
        // the location of the preferences.
        if (fAsked != nullptr) {
            asked = *fAsked;
        } else {
            copy_setting(asked.code, prefs->opLocCode);
            copy_setting(asked.zone, prefs->opLocZone);
            copy_setting(asked.name, prefs->opLocName);
        }
        chosen = alertsOnly || strcmp(asked.code, kNoLocationCode) != 0;
        filled = fill_request_for(request.get(), *prefs, asked, problem, sizeof(problem));
        if (!chosen) {
            // A place with no station near still has the forecasts of its
            // coordinates or its zone, when it has either.
            filled = filled && request->placed &&
                     (request->outlookUrl[0] != '\0' || strcmp(request->zone, kNoZoneCode) != 0);
        }
        fInterval = prefs->opUpdateSpeed > 0 ? bigtime_t(prefs->opUpdateSpeed) * kMinuteTime : 0;
    }

    if (fUpdate != nullptr) {
        // A running update of what is asked for now is not repeated, but
        // one that waits to try again tries now.
        if (!fUpdate->IsFinished() && filled && fRequest != nullptr &&
            same_request(*fRequest, *request)) {
            if (fUpdate->RetryNow())
                fLastUpdate = now;
            return;
        }
        // Anything else it fetches is of no use any more: it changes
        // nothing from now on, and is given a moment to let go of its
        // connection (a host-name lookup it ends on its own).
        fUpdate->Drop();
        (void)fUpdate->StopThread(kStopWait);
        fUpdate.reset();
        fRequest.reset();
    }
    fLastUpdate = now;

    // The outlook of a place for which nothing is fetched any more goes,
    // outside the lock.
    std::shared_ptr<const WOutlook> dropped;
    {
        WSemHolder hold(sem);
        if (!hold.IsHeld())
            return;
        SetPlace(asked);
        if (!filled) {
            status.code = chosen ? WStatusCode::BadSettings : WStatusCode::NoLocation;
            copy_setting(status.text, chosen ? problem : "");
            status.attempting = false;
            status.retryAt = 0;
            if (!chosen) {
                status.outlook = WOutlookCode::Off;
                status.outlookText[0] = '\0';
                outlook.swap(dropped);
            }
        } else if (!alertsOnly && request->noStation) {
            // The status says that no station is near; the forecasts come.
            status.code = WStatusCode::NoLocation;
            status.text[0] = '\0';
            status.attempting = false;
            status.retryAt = 0;
        } else if (!alertsOnly) {
            status.attempting = true;
            if (!HasObservation()) {
                char host[256];
                url_host(request->metarUrl, host, sizeof(host));
                status.code = WStatusCode::Fetching;
                snprintf(status.text, sizeof(status.text), _("Fetching the report from %.200s"),
                         host);
            }
        }
    }
    if (!filled)
        return;

    auto control = std::make_shared<WUpdateControl>();
    // The records of a process (the places, two replicants) fetch a few
    // at a time.
    control->SetGate(fGate);
    control->SetTag(fTag);
    request->alertsOnly = alertsOnly;
    request->weather = this;
    request->target = target;
    request->control = control;
    request->clock = fClock;
    request->pool = fPool;
    // What the thread was asked, for the next Update to compare with.
    std::unique_ptr<httpThreadData> copy(new (std::nothrow) httpThreadData(*request));
    thread_id thread =
        spawn_thread(httpThreadFunc, kUpdateThreadName, B_NORMAL_PRIORITY, request.get());
    if (thread >= 0) {
        control->SetThread(thread);
        if (resume_thread(thread) == B_OK) {
            request.release();
            fUpdate = std::move(control);
            fRequest = std::move(copy);
            return;
        }
    }
    // It never ran, so the request is still ours.
    WSemHolder hold(sem);
    if (hold.IsHeld())
        status.attempting = false;
}

bool WWeather::UpdateIfDue()
{
    if (fInterval <= 0 || !interval_passed(fLastUpdate, fClock->Now(), fInterval))
        return false;
    Update();
    return true;
}
