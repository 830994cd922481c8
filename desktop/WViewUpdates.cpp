// SPDX-License-Identifier: GPL-3.0-or-later
// The weather view's updates: the update timer, updates asked for, the
// records brought in line with the list of places, the posts of records
// that have new data, the alerts handed to the notifier, and the check
// for updates that came due while the timers stood still.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Message.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "deskbar/BusThread.h"
#include "desktop/WAlertNotifier.h"
#include "desktop/WDefs.h"
#include "desktop/WNotifiedAlerts.h"
#include "desktop/WView.h"
#include "settings/SettingsDirectory.h"
#include "settings/WPlaces.h"
#include "settings/WPrefs.h"
#include "storage/Path.h"
#include "support/WSem.h"
#include "weather/WWeather.h"

namespace
{

constexpr bigtime_t kMinute = 60000000;
// How late the first timed update may come (see SetPulse).
constexpr bigtime_t kMinPulseSpread = 5 * kSecond;
constexpr bigtime_t kMaxPulseSpread = 60 * kSecond;

} // namespace

void WView::SetPulse()
{
    if (prefs == nullptr)
        return;
    int32 minutes;
    {
        WSemHolder hold(prefs->sem);
        minutes = prefs->opUpdateSpeed;
    }
    // A negative value from a damaged settings file counts as "never".
    if (minutes <= 0) {
        pulseRunner.reset();
        return;
    }
    bigtime_t interval = bigtime_t(minutes) * kMinute;
    if (pulseRunner != nullptr) {
        pulseRunner->SetInterval(interval);
        return;
    }
    // The first timed update comes a random few seconds to a minute late,
    // so that the installations started at one moment (a login, a power
    // cut's end) do not all ask the services on the same second; the
    // first pulse then sets the plain interval.
    pulseSpread = true;
    uint32 seconds = uint32((kMaxPulseSpread - kMinPulseSpread) / kSecond);
    bigtime_t spread = kMinPulseSpread + bigtime_t(arc4random_uniform(seconds + 1)) * kSecond;
    BMessage pulse(B_PULSE);
    pulseRunner =
        std::make_unique<BMessageRunner>(BMessenger(this), &pulse, interval + spread, -1);
}

void WView::_UpdateNow()
{
    if (!_Alive())
        return;
    // The preferences may have changed the places (a new one shown).
    _FollowPlaces();
    {
        WSemHolder hold(weather->sem);
        weather->BlankInfo();
        weather->updating = true;
    }
    // First, so that the windows show the place asked for (after a change
    // of place, Update names it in the record). The other places keep
    // what they hold while they update.
    _UpdateAll(false);
    if (infoMessenger != nullptr)
        infoMessenger->SendMessage(kMsgInfoUpdate);
    UpdateImage();
}

void WView::_UpdateAll(bool dueOnly)
{
    // The record shown first: its thread is the first to wait for a turn.
    if (dueOnly)
        (void)weather->UpdateIfDue();
    else
        weather->Update();
    for (size_t i = 0; i < records->Count(); i++) {
        WWeather* record = records->At(i);
        if (record == weather)
            continue;
        if (dueOnly)
            (void)record->UpdateIfDue();
        else
            record->Update();
    }
}

void WView::_FollowPlaces()
{
    if (prefs == nullptr || records == nullptr)
        return;
    WPlaceList list;
    {
        WSemHolder hold(prefs->sem);
        list = places_of(*prefs);
    }
    std::vector<std::unique_ptr<WWeather>> dropped;
    std::vector<WWeather*> fresh;
    records->Follow(list, &dropped, &fresh);
    WWeather* shown = records->Shown();
    if (shown != weather) {
        weather = shown;
        // Before any record goes: the window may be reading the one it had.
        if (infoMessenger != nullptr) {
            BMessage request(kMsgInfoRecord);
            (void)request.AddPointer("record", shown);
            BMessage reply;
            (void)infoMessenger->SendMessage(&request, &reply);
        }
    }
    free_records(&dropped);
    // The place shown first: its thread is the first to take a turn.
    std::stable_partition(fresh.begin(), fresh.end(),
                          [&](WWeather* record) { return record == weather; });
    for (WWeather* record : fresh)
        record->Update();
}

void WView::_HasData(BMessage* message)
{
    if (!_Alive())
        return;
    int32 tag = 0;
    WWeather* record = weather;
    if (message != nullptr && message->FindInt32("record", &tag) == B_OK)
        record = records->ByTag(tag);
    // A record dropped since its thread posted.
    if (record == nullptr)
        return;
    {
        WSemHolder hold(record->sem);
        record->updating = false;
    }
    if (record == weather && infoMessenger != nullptr)
        infoMessenger->SendMessage(kMsgInfoUpdate);
    // Also for another place: the tooltip lists them all.
    UpdateImage();
    _NotifyAlerts();
}

void WView::_NotifyAlerts()
{
    std::vector<WAlert> alerts;
    time_t now;
    {
        WSemHolder hold(weather->sem);
        now = time_t(weather->Clock()->Now().wall / kSecond);
    }
    // Every place's alerts, the place shown first; each named by its
    // place when there are several, and an alert of two places once.
    std::vector<WWeather*> order{weather};
    for (size_t i = 0; i < records->Count(); i++) {
        if (records->At(i) != weather)
            order.push_back(records->At(i));
    }
    bool several = order.size() > 1;
    for (WWeather* record : order) {
        std::vector<WAlert> shown;
        std::string place;
        {
            WSemHolder hold(record->sem);
            shown = record->ShownAlerts();
            if (several)
                place = record->GetLocStr();
        }
        for (WAlert& alert : shown) {
            bool known = std::any_of(alerts.begin(), alerts.end(),
                                     [&](const WAlert& held) { return held.id == alert.id; });
            if (known)
                continue;
            alert.place = place;
            alerts.push_back(std::move(alert));
        }
    }
    // No alert, or no bus to notify it on: no thread, no libsystemd.
    if (alerts.empty() || (notifier == nullptr && !deskbar::session_bus_named()))
        return;
    if (notifier == nullptr) {
        BPath path;
        // Without a settings directory the alerts are notified once a run.
        (void)settings_file_path(kNotifiedAlertsFile, &path);
        notifier = std::make_unique<WAlertNotifier>(path.Path() != nullptr ? path.Path() : "");
        if (notifier->Start() != B_OK) {
            notifier.reset();
            return;
        }
    }
    notifier->Consider(std::move(alerts), now);
}

void WView::_CheckDue()
{
    if (!_Alive())
        return;
    _UpdateAll(true);
    // Time alone changes the status line ("25 min ago"), past two hours
    // the look of the temperature, and ends alerts.
    char status[kStatusLineSize];
    bool stale;
    size_t alertCount;
    {
        WSemHolder hold(weather->sem);
        weather->GetStatusStr(status, sizeof(status));
        stale = weather->IsStale();
        alertCount = weather->ShownAlerts().size();
    }
    bool alertsChanged = alertCount != shownAlertCount;
    if (stale != shownStale || alertsChanged) {
        shownStale = stale;
        UpdateImage();
    }
    if (shownStatus != status || alertsChanged) {
        shownStatus = status;
        if (infoMessenger != nullptr)
            infoMessenger->SendMessage(kMsgInfoUpdate);
    }
}
