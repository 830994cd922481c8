// SPDX-License-Identifier: GPL-3.0-or-later
// The report stage: fetching and decoding the METAR report, with the
// back-off between failed attempts.

#include "weather/WUpdatePrivate.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "http/HTTP_Io.h"
#include "locale/Translate.h"

namespace wupdate
{

namespace
{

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

} // namespace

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

} // namespace wupdate
