// SPDX-License-Identifier: GPL-3.0-or-later
// The outlook stage: fetching the hourly and daily forecast of the
// station's coordinates.

#include "weather/WUpdatePrivate.h"

#include <cstdio>
#include <memory>

#include "http/HTTP_Io.h"
#include "locale/Translate.h"

namespace wupdate
{

namespace
{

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

} // namespace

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

} // namespace wupdate
