// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/WWeather.h"

#include <algorithm>
#include <cstring>

#include "http/ConnectionPool.h"
#include "locale/Translate.h"
#include "weather/WUpdate.h"
#include "weather/WUpdateGate.h"

// Kept in English in the record (it is compared there); shown translated.
const char kForecastNotAvailable[] =
    N_("Forecast not available in this area.\n\n"
       "Forecasts are only available in some parts of the united states.");

WWeather::WWeather(WPrefs* prefs_, BHandler* target_)
    : updating(true)
    , sem("weather sem")
    , prefs(prefs_)
    , target(target_)
    , timeStr()
    , place()
    , fClock(system_clock())
    , fPool(std::make_shared<HTTPConnectionPool>())
    , fGate(&update_gate())
{
    BlankInfo();
}

WWeather::~WWeather()
{
    // The update thread is shut out of the record first, and waited for
    // if it is inside; it then no longer asks for the lock.
    if (fUpdate != nullptr)
        fUpdate->Cancel();
    // Taken for good: whoever still holds the record finishes first, and
    // the lock is deleted held, with the members, so nobody can take it
    // again.
    (void)sem.get();
    // A thread still in a blocking call is interrupted until it ends; one
    // that cannot be (a host-name lookup) ends on its own later, touching
    // only what it owns.
    if (fUpdate != nullptr && !fStopped)
        (void)fUpdate->StopThread(kStopWait);
    // What a thread that outlives the record gives back is closed at once
    // (the owner of a shared pool shuts it).
    if (fOwnPool)
        fPool->Shut();
}

void WWeather::BlankInfo()
{
    vis = kBlankReal;
    pres = kBlankReal;
    timeStr[0] = '\0';
    temp = kBlankValue;
    dew = kBlankValue;
    windSpeed = kBlankValue;
    hum = kBlankValue;
    sky = 0;
    cond = 0;
    condQual = 0;
    windDir = 0;
    windAbove = false;
    windGust = kBlankValue;
    gustAbove = false;
    windFrom = kBlankValue;
    windTo = kBlankValue;
    tempCelsius = kBlankValue;
    windKnots = kBlankValue;
    dewCelsius = kBlankValue;
    gustKnots = kBlankValue;
    visMiles = kBlankReal;
    presReported = kBlankReal;
    presGroup = PressureGroup::InchesOfMercury;
    status.observed = 0;
    alerts.clear();
    status.alertZone[0] = '\0';
    std::unique_ptr<char[]> empty(new char[1]);
    empty[0] = '\0';
    SetForecast(std::move(empty));
    // A page answered "not modified" keeps what the record holds: with
    // nothing held, every page must come whole again.
    for (WPageValidators& page : pages)
        page = WPageValidators{};
}

void WWeather::SetPlace(const WPlace& asked)
{
    // A record not yet named a place keeps what its owner put in it.
    bool other = place.code[0] != '\0' &&
                 (strcmp(place.code, asked.code) != 0 || strcmp(place.zone, asked.zone) != 0);
    place = asked;
    if (!other)
        return;
    // Nothing of the place before may be shown under the new name, nor
    // count for it (its failures would make the new place's values stale).
    BlankInfo();
    status = WUpdateStatus{};
    outlook.reset();
    outlookAsked = WClockReading{0, 0};
    outlookAskedUrl.clear();
}

void WWeather::SetForecast(std::unique_ptr<char[]> text)
{
    fore = std::move(text);
}

void WWeather::SetClock(std::shared_ptr<WClock> clock)
{
    if (clock != nullptr)
        fClock = std::move(clock);
}

void WWeather::SetAskedPlace(const WPlace* place)
{
    if (place == nullptr)
        fAsked.reset();
    else
        fAsked = std::make_unique<WPlace>(*place);
}

void WWeather::SetPool(std::shared_ptr<HTTPConnectionPool> pool)
{
    if (pool == nullptr)
        return;
    fPool = std::move(pool);
    fOwnPool = false;
}

void WWeather::StopUpdate(bigtime_t timeout)
{
    fStopped = true;
    if (fUpdate == nullptr)
        return;
    fUpdate->Cancel();
    (void)fUpdate->StopThread(timeout);
}

void free_records(std::vector<std::unique_ptr<WWeather>>* records)
{
    // Shut out first, so that every thread is on its way out while the
    // first is waited for.
    for (auto& record : *records) {
        if (record != nullptr && record->UpdateControl() != nullptr)
            record->UpdateControl()->Cancel();
    }
    bigtime_t deadline = system_time() + kStopWait;
    for (auto& record : *records) {
        if (record != nullptr)
            record->StopUpdate(std::max<bigtime_t>(0, deadline - system_time()));
    }
    records->clear();
}
