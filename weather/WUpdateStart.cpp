// SPDX-License-Identifier: GPL-3.0-or-later
// WWeather::Update: what the record asks its update thread for, and
// starting the thread.

#include <cstdio>
#include <cstring>
#include <new>

#include "http/HTTP_Io.h"
#include "locale/Translate.h"
#include "weather/WUpdate.h"
#include "weather/WUpdateGate.h"
#include "weather/WWeather.h"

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
