// SPDX-License-Identifier: GPL-3.0-or-later
// The request block of the update thread: the two service URLs expanded
// from the settings.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "locale/Translate.h"
#include "settings/SettingValues.h"
#include "settings/StationCoordinates.h"
#include "settings/WPlaces.h"
#include "weather/WUpdate.h"
#include "weather/WWeather.h"

namespace
{

// A URL under construction in a buffer of kUrlSize bytes; once something
// did not fit, every further append fails too.
class UrlBuilder
{
public:
    // The terminator is written at once, so the buffer is a valid empty text even when nothing is
    // ever appended.
    explicit UrlBuilder(char* url)
        : fUrl(url)
    {
        fUrl[0] = '\0';
    }
    bool Append(const char* text, size_t length)
    {
        // fLength never exceeds kUrlSize - 1, so the subtraction cannot wrap below zero, and one
        // byte stays free for the terminator. A piece that does not fit is left out whole; the
        // text before it stays terminated.
        if (!fFits || length > kUrlSize - 1 - fLength) {
            fFits = false;
            return false;
        }
        memcpy(fUrl + fLength, text, length);
        fLength += length;
        fUrl[fLength] = '\0';
        return true;
    }
    bool Append(const char* text) { return Append(text, strlen(text)); }
    bool Fits() const { return fFits; }

private:
    char* fUrl;
    size_t fLength = 0;
    bool fFits = true;
};

// Copies at most size - 1 characters in one letter case and terminates the result; longer text is
// cut without notice. `size` must be at least 1, since size - 1 would wrap at 0.
void copy_case(char* out, size_t size, const char* text, size_t length, bool upper)
{
    size_t n = length < size - 1 ? length : size - 1;
    for (size_t i = 0; i < n; i++) {
        // toupper and tolower are defined only for unsigned char values and EOF; a plain char
        // above 127 could arrive negative.
        unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = char(upper ? toupper(c) : tolower(c));
    }
    out[n] = '\0';
}

// What the placeholders stand for in one request.
struct Placeholders {
    char stationUpper[kLocCodeSize];
    char stationLower[kLocCodeSize];
    char zoneUpper[kLocZoneSize];
    char zoneLower[kLocZoneSize];
    // Two letters and the terminator.
    char stateUpper[3];
    char stateLower[3];
    const char* page;
    // Empty when the station has no coordinates.
    char latitude[16];
    char longitude[16];

    // Looks up a name that is not terminated, with the case counting: "ST" and "st" are different
    // entries. Null means an unknown name, while a known name without a value, such as LAT for a
    // place without coordinates, gives an empty text and expands to nothing.
    const char* Find(const char* name, size_t length) const
    {
        const struct {
            const char* name;
            const char* value;
        } kNames[] = {
            {"STATION", stationUpper},
            {"station", stationLower},
            {"ZONE", zoneUpper},
            {"zone", zoneLower},
            {"ST", stateUpper},
            {"st", stateLower},
            {"page", page},
            {"LAT", latitude},
            {"LON", longitude},
        };
        for (const auto& entry : kNames) {
            // The lengths are compared first, so "ST" is not taken for the start of "STATION" and
            // memcmp stays within both texts.
            if (strlen(entry.name) == length && memcmp(entry.name, name, length) == 0)
                return entry.value;
        }
        return nullptr;
    }
};

enum class Expansion { Done, TooLong, Unknown };

// Expands `setting` into `url`. On Unknown, `unknown` holds the
// placeholder as written ("{STATON}").
Expansion expand(const char* setting, const Placeholders& values, char* url, char* unknown,
                 size_t unknownSize)
{
    // The results of Append are not looked at in the loop, because the builder remembers a failure
    // until Fits() is asked at the end. An unknown placeholder returns earlier, so it is reported
    // even when the address is too long as well.
    UrlBuilder builder(url);
    const char* p = setting;
    while (*p != '\0') {
        const char* open = strchr(p, '{');
        if (open == nullptr) {
            builder.Append(p);
            break;
        }
        // The literal text before the brace goes first, then the value. With the zone "NYZ072" and
        // the page "zone", "a/{ST}/{page}" becomes "a/NY/zone".
        builder.Append(p, size_t(open - p));
        const char* close = strchr(open, '}');
        const char* value =
            close != nullptr ? values.Find(open + 1, size_t(close - open - 1)) : nullptr;
        // An opening brace that is never closed ends here too, and the rest of the setting is then
        // quoted as the placeholder. The quote is cut to 40 bytes, which fits the 48 byte buffer
        // of fill_request_for.
        if (value == nullptr) {
            size_t length = close != nullptr ? size_t(close - open + 1) : strlen(open);
            snprintf(unknown, unknownSize, "%.*s", int(length < 40 ? length : 40), open);
            return Expansion::Unknown;
        }
        builder.Append(value);
        // Goes on in the setting, not in the inserted value, so braces inside a value are never
        // expanded.
        p = close + 1;
    }
    return builder.Fits() ? Expansion::Done : Expansion::TooLong;
}

bool is_template(const char* setting)
{
    return strchr(setting, '{') != nullptr;
}

// Degrees with at most four decimals and no trailing zeros ("47.45",
// "-122.3167", "8"): what the forecast service takes, and no more
// precision than a station's place has.
void format_degrees(double degrees, char* out, size_t size)
{
    // For example 47.45 prints as "47.4500" and is trimmed to "47.45"; 8 prints as "8.0000", is
    // trimmed to "8." and then loses its point.
    snprintf(out, size, "%.4f", degrees);
    char* point = strchr(out, '.');
    if (point == nullptr)
        return;
    char* end = out + strlen(out);
    while (end > point + 1 && end[-1] == '0')
        *--end = '\0';
    if (end == point + 1)
        *point = '\0';
    // A tiny negative value such as -0.00001 prints as "-0.0000" and would be left as "-0" after
    // the trimming.
    if (strcmp(out, "-0") == 0)
        snprintf(out, size, "0");
}

bool uses_coordinates(const char* setting)
{
    return strstr(setting, "{LAT}") != nullptr || strstr(setting, "{LON}") != nullptr;
}

} // namespace

// Takes the place from the current location settings and leaves all the rest to fill_request_for.
bool fill_request(httpThreadData* block, const WPrefs& prefs, char* problem, size_t problemSize)
{
    WPlace place{};
    copy_setting(place.code, prefs.opLocCode);
    copy_setting(place.zone, prefs.opLocZone);
    copy_setting(place.name, prefs.opLocName);
    return fill_request_for(block, prefs, place, problem, problemSize);
}

// On false the block is only partly filled, since the fields are written as the work goes on, so
// it must not be used for a request. `problem` may be null; otherwise it is emptied first and
// holds text only after a failure.
bool fill_request_for(httpThreadData* block, const WPrefs& prefs, const WPlace& place,
                      char* problem, size_t problemSize)
{
    copy_setting(block->station, place.code);
    copy_setting(block->zone, place.zone);
    if (problem != nullptr && problemSize > 0)
        problem[0] = '\0';

    Placeholders values;
    size_t stationLength = strlen(block->station);
    size_t zoneLength = strlen(block->zone);
    copy_case(values.stationUpper, sizeof(values.stationUpper), block->station, stationLength,
              true);
    copy_case(values.stationLower, sizeof(values.stationLower), block->station, stationLength,
              false);
    copy_case(values.zoneUpper, sizeof(values.zoneUpper), block->zone, zoneLength, true);
    copy_case(values.zoneLower, sizeof(values.zoneLower), block->zone, zoneLength, false);
    // The state is the first two characters of the zone: "NYZ072" gives "NY". A shorter zone gives
    // what it has.
    size_t stateLength = zoneLength < 2 ? zoneLength : 2;
    copy_case(values.stateUpper, sizeof(values.stateUpper), block->zone, stateLength, true);
    copy_case(values.stateLower, sizeof(values.stateLower), block->zone, stateLength, false);
    values.page = prefs.opDetailed ? "zone" : "state";
    values.latitude[0] = '\0';
    values.longitude[0] = '\0';
    WCoordinates where;
    bool placed = station_coordinates(values.stationUpper, &where);
    block->noStation = strcmp(block->station, kNoLocationCode) == 0;
    if (block->noStation) {
        // A town far from any station is forecast for its own place: the
        // place of the list of that name without a station, else the one
        // shown.
        WPlaceList list = places_of(prefs);
        // Points into `list`, so it is good only within this block; the coordinates are copied out
        // before the list goes. When several entries match, the last one wins.
        const WSavedPlace* town = nullptr;
        for (const WSavedPlace& saved : list.places)
            if (strcmp(saved.code, kNoLocationCode) == 0 && strcmp(saved.name, place.name) == 0)
                town = &saved;
        if (town == nullptr && list.shown < list.places.size())
            town = &list.places[list.shown];
        // Replaces the result of the station lookup: without a station, only coordinates saved
        // with the town count.
        placed = town != nullptr && town->placed;
        if (placed)
            where = town->where;
    }
    block->placed = placed;
    if (placed) {
        format_degrees(where.latitude, values.latitude, sizeof(values.latitude));
        format_degrees(where.longitude, values.longitude, sizeof(values.longitude));
    }

    // Alerts are asked for only with a zone and a service to ask.
    bool alerts = prefs.opAlertServer[0] != '\0' && strcmp(block->zone, kNoZoneCode) != 0;
    // The loop below skips services that are not wanted, so their addresses must be emptied here.
    // fetch_outlook takes an empty outlookUrl as the sign not to ask.
    block->alertUrl[0] = '\0';
    block->outlookUrl[0] = '\0';
    bool forecastSet = prefs.opForecastServer[0] != '\0';
    // A forecast address that names neither {LAT} nor {LON} does not depend on the coordinates and
    // is still asked for without them.
    block->outlookNoCoordinates =
        forecastSet && !placed && uses_coordinates(prefs.opForecastServer);
    bool outlook = forecastSet && !block->outlookNoCoordinates;
    const struct {
        const char* setting;
        char* url;
        const char* service;
        bool wanted;
    } services[] = {
        // TRANSLATORS: the services, in "The %s service address is too long".
        {prefs.opMetarServer, block->metarUrl, N_("report"), true},
        {prefs.opIwinServer, block->iwinUrl, N_("forecast"), true},
        {prefs.opAlertServer, block->alertUrl, N_("alert"), alerts},
        {prefs.opForecastServer, block->outlookUrl, N_("hourly forecast"), outlook},
    };
    // The first service that fails ends the loop, so `problem` names one service at a time, in the
    // order of the table.
    for (const auto& service : services) {
        if (!service.wanted)
            continue;
        char setting[kServerSize];
        copy_setting(setting, service.setting);
        Expansion result = Expansion::Done;
        char unknown[48] = "";
        if (is_template(setting) || service.url == block->alertUrl ||
            service.url == block->outlookUrl) {
            // The alert and forecast services had templates from their
            // start: a value without one is the address as it is.
            result = expand(setting, values, service.url, unknown, sizeof(unknown));
        } else {
            // A report or forecast setting without a brace is a prefix. The report gets the
            // station appended as written in the settings; the forecast gets the state and page,
            // so the zone "NYZ072" with opDetailed adds "NY/zone.html".
            UrlBuilder builder(service.url);
            builder.Append(setting);
            // Compares the addresses of the buffers, not their text, to tell which service this
            // row is.
            if (service.url == block->metarUrl) {
                builder.Append(block->station);
            } else {
                builder.Append(block->zone, stateLength);
                builder.Append(prefs.opDetailed ? "/zone.html" : "/state.html");
            }
            result = builder.Fits() ? Expansion::Done : Expansion::TooLong;
        }
        if (result != Expansion::Done) {
            if (problem != nullptr && problemSize > 0 && result == Expansion::Unknown)
                snprintf(problem, problemSize,
                         // TRANSLATORS: a {NAME} of the address the applet does
                         // not know, then the service ("report", "forecast"...).
                         _("Unknown placeholder %s in the %s service address"), unknown,
                         _(service.service));
            else if (problem != nullptr && problemSize > 0)
                snprintf(problem, problemSize, _("The %s service address is too long"),
                         _(service.service));
            return false;
        }
    }

    // The cast widens the product to 64 bits: an hour is 3,600,000,000 microseconds, more than a
    // 32-bit int holds. An interval of 0 means no timer, and fetch_report then uses its own cap
    // for the retry pause.
    block->updateInterval =
        prefs.opUpdateSpeed > 0 ? bigtime_t(prefs.opUpdateSpeed) * kMinuteTime : 0;
    block->useProxy = prefs.opUseProxy;
    copy_setting(block->proxyServer, prefs.opProxyServer);
    // Never taken to 16 bits: 70000 would be another port.
    if (block->useProxy && !is_usable_port(prefs.opProxyPort)) {
        if (problem != nullptr && problemSize > 0)
            snprintf(problem, problemSize,
                     _("The proxy port %ld is not usable: a port goes from 1 to 65535"),
                     long(prefs.opProxyPort));
        return false;
    }
    // The cast loses nothing, as the port was checked above.
    block->proxyPort = block->useProxy ? uint16(prefs.opProxyPort) : 0;
    return true;
}

// Tells whether two blocks ask for the same things. Coordinates count through the expanded
// outlookUrl, and the proxy's address and port count only while a proxy is used. The update
// interval is not compared, so a change of it alone leaves the requests equal.
bool same_request(const httpThreadData& a, const httpThreadData& b)
{
    return strcmp(a.station, b.station) == 0 && strcmp(a.zone, b.zone) == 0 &&
           strcmp(a.metarUrl, b.metarUrl) == 0 && strcmp(a.iwinUrl, b.iwinUrl) == 0 &&
           strcmp(a.alertUrl, b.alertUrl) == 0 && strcmp(a.outlookUrl, b.outlookUrl) == 0 &&
           a.outlookNoCoordinates == b.outlookNoCoordinates && a.noStation == b.noStation &&
           a.useProxy == b.useProxy &&
           (!a.useProxy ||
            (strcmp(a.proxyServer, b.proxyServer) == 0 && a.proxyPort == b.proxyPort));
}

// Writes the bare host, without user information or port, cut to fit `size`. An address without
// "://" is read from its first character.
void url_host(const char* url, char* host, size_t size)
{
    if (size == 0)
        return;
    host[0] = '\0';
    const char* start = strstr(url, "://");
    start = start != nullptr ? start + 3 : url;
    // Past any user information.
    const char* end = start + strcspn(start, "/?#");
    // The search for '@' stops where the host part ends, so an '@' in the path or query is not
    // taken for the end of user information.
    if (const char* at = static_cast<const char*>(memchr(start, '@', size_t(end - start))))
        start = at + 1;
    // The length stops before a port. This would cut an IPv6 literal at its first colon, hence the
    // case below: "[::1]:80" gives 4 characters up to the bracket plus the bracket itself,
    // "[::1]".
    size_t length = strcspn(start, ":/?#");
    if (start[0] == '[') // an IPv6 literal keeps its brackets
        length = strcspn(start, "]") + (start[strcspn(start, "]")] == ']' ? 1 : 0);
    snprintf(host, size, "%.*s", int(length), start);
}
