// SPDX-License-Identifier: GPL-3.0-or-later
// The forecast stage: fetching the zone forecast page and installing
// the text extracted from it.

#include "weather/WUpdatePrivate.h"

#include <cstdio>
#include <new>

#include "http/HTTP_Io.h"
#include "locale/Translate.h"

namespace wupdate
{

namespace
{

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

} // namespace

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

} // namespace wupdate
