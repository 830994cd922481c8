// SPDX-License-Identifier: GPL-3.0-or-later
// The alerts stage: fetching and reading the alerts of the zone, in turn
// or on a helper thread beside the report.

#include "weather/WUpdatePrivate.h"

#include <cstdio>
#include <strings.h>
#include <vector>

#include "http/HTTP_Io.h"
#include "locale/Translate.h"
#include "weather/WAlertsPrefetch.h"

namespace wupdate
{

namespace
{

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

} // namespace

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

// The alerts of the zone: one attempt (or the helper's, `prefetch`). The
// reply must be JSON of at most kMaxAlertsReply bytes with a list of
// features; anything else is a failure that leaves the alerts held as they
// were. *changed false when the service said the alerts held have not
// changed.
bool fetch_alerts(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                  bool* changed, WAlertsPrefetch* prefetch)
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

} // namespace wupdate
