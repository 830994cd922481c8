// SPDX-License-Identifier: GPL-3.0-or-later
// The update thread: its body, which runs the stages in turn, and the
// helpers the stages share.

#include "weather/WUpdatePrivate.h"

#include "http/HTTP_Io.h"
#include "weather/WAlertsPrefetch.h"

const char kUpdateThreadName[] = "Nimbolo HTTP Update";
const char kDroppedThreadName[] = "Nimbolo dropped update";

namespace wupdate
{

time_t wall_seconds(const WClock& clock)
{
    return time_t(clock.Now().wall / kSecond);
}

// Remembers the validators of the reply just installed as `page`.
bool keep_validators(const httpThreadData& request, WUpdateControl& control, const HTTP_Io& stream,
                     const char* url, WPage page)
{
    WPageValidators fresh;
    note_validators(stream, url, &fresh);
    return change_record(request, control, [&](WWeather& w) { w.pages[int32(page)] = fresh; });
}

void upper_zone(const char* zone, char (&upper)[kLocZoneSize])
{
    copy_setting(upper, zone);
    for (char* c = upper; *c != '\0'; c++)
        *c = char(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
}

} // namespace wupdate

namespace
{

using namespace wupdate;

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
