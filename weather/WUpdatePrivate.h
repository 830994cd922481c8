// SPDX-License-Identifier: GPL-3.0-or-later
// What the files of the update thread share (WUpdate.cpp: the thread's
// body; WPageRead.cpp: reading a page or a JSON reply; WReportFetch.cpp,
// WForecastFetch.cpp, WAlertsFetch.cpp, WOutlookFetch.cpp: the stages).
// Private to the weather library.
#pragma once

#include <cstddef>
#include <cstring>
#include <ctime>
#include <memory>

#include "http/HTTPError.h"
#include "weather/WConditional.h"
#include "weather/WUpdate.h"
#include "weather/WWeather.h"

class HTTP_Io;
class WAlertsPrefetch;

namespace wupdate
{

enum class PageEnd { AtEndTag, AtDataEnd };

size_t read_page(HTTP_Io& stream, char* buffer, size_t capacity, const WUpdateControl& control,
                 PageEnd end = PageEnd::AtEndTag);
bool open_page(HTTP_Io& stream, const char* url);
size_t page_capacity(int64 announced);

enum class JsonBody { Read, NotJson, TooLarge, NoMemory };

JsonBody read_json_body(HTTP_Io& stream, const WUpdateControl& control, WUpdateControl* stages,
                        size_t limit, char* type, std::unique_ptr<char[]>* body, size_t* length);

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

JsonRead read_json_reply(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                         const char* url, size_t limit, const char* limitWords, JsonReply* reply);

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

time_t wall_seconds(const WClock& clock);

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

bool keep_validators(const httpThreadData& request, WUpdateControl& control, const HTTP_Io& stream,
                     const char* url, WPage page);
void upper_zone(const char* zone, char (&upper)[kLocZoneSize]);

// The stages, each in its file.
bool fetch_report(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                  bool* changed);
bool fetch_forecast(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                    bool* changed);
bool install_no_alerts(const httpThreadData& request, WUpdateControl& control);
bool fetch_alerts(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                  bool* changed, WAlertsPrefetch* prefetch = nullptr);
bool prefetch_alerts(const httpThreadData& request, WUpdateControl& control,
                     WAlertsPrefetch* prefetch);
bool fetch_outlook(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                   bool* shown);

} // namespace wupdate
