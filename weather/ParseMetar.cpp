// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the station's report in a METAR service reply and decoding it.

#include <cmath>
#include <cstring>

#include "settings/WPrefs.h"
#include "weather/GroupShapes.h"
#include "weather/UnknownGroup.h"
#include "weather/WWeather.h"

namespace
{

// A decoder and the group language it takes.
struct Decoder {
    bool (*decode)(WWeather*, char*);
    unsigned kind;
};

// The order in which every group is offered; the first decoder that takes a
// group ends its round.
enum DecoderIndex { kTime, kTemp, kSky, kCond, kWind, kWindVar, kVis, kPres, kDecoderCount };

const Decoder kDecoders[kDecoderCount] = {
    {metar_tok_time, kTimeGroup}, {metar_tok_temp, kTempGroup}, {metar_tok_sky, kSkyGroup},
    {metar_tok_cond, kCondGroup}, {metar_tok_wind, kWindGroup}, {metar_tok_wind_var, kWindVarGroup},
    {metar_tok_vis, kVisGroup},   {metar_tok_pres, kPresGroup},
};

// True when the `length` characters before `at` in the reply are `word`.
bool follows(const char* reply, const char* at, const char* word, size_t length)
{
    return static_cast<size_t>(at - reply) >= length && memcmp(at - length, word, length) == 0;
}

// The first station code in the reply that begins it, follows a line feed
// (the report service's page, the NWS file after its date line) or follows
// "METAR " or "SPECI " (the raw replies of aviation data services, which
// may begin with the word), or nullptr.
char* find_station(char* reply, const char* station)
{
    for (char* p = strstr(reply, station); p != nullptr; p = strstr(p + 1, station)) {
        if (p == reply || p[-1] == '\n' || follows(reply, p, "METAR ", 6) ||
            follows(reply, p, "SPECI ", 6))
            return p;
    }
    return nullptr;
}

bool is_separator(char c)
{
    return c == ' ' || c == '\n';
}

// The remarks (RMK) and the trend (BECMG, TEMPO, NOSIG) describe no
// current weather; the groups from these on are not decoded.
bool ends_observation(const char* group)
{
    // Asked of every group: the first two letters pick the one word to
    // compare.
    switch (group[0]) {
    case 'R':
        return group[1] == 'M' && strcmp(group, "RMK") == 0;
    case 'B':
        return group[1] == 'E' && strcmp(group, "BECMG") == 0;
    case 'T':
        return group[1] == 'E' && strcmp(group, "TEMPO") == 0;
    case 'N':
        return group[1] == 'O' && strcmp(group, "NOSIG") == 0;
    default:
        return false;
    }
}

// Whole miles and a fraction are written as two groups ("1 1/2SM"). True
// when the one-character group at `group`, one space and the group after
// it form such a visibility; nothing is changed.
bool is_split_visibility(const char* group, const char* end)
{
    if (end != group + 1 || *end != ' ')
        return false;
    char pair[12];
    size_t length = 0;
    for (const char* p = group; *p != '\0' && (p == end || !is_separator(*p)); p++) {
        if (length == sizeof(pair) - 1)
            return false;
        pair[length++] = *p;
    }
    pair[length] = '\0';
    return is_vis_group(pair);
}

// The next group at or after *cursor, ended in place; *cursor moves past it
// and its separator. nullptr when no group is left. Within the observation
// a split visibility comes back as one group, its space kept.
char* next_group(char** cursor, bool observation)
{
    char* p = *cursor;
    while (is_separator(*p))
        p++;
    if (*p == '\0')
        return nullptr;
    char* group = p;
    while (*p != '\0' && !is_separator(*p))
        p++;
    if (observation && is_split_visibility(group, p)) {
        p++;
        while (*p != '\0' && !is_separator(*p))
            p++;
    }
    if (*p != '\0')
        *p++ = '\0';
    *cursor = p;
    return group;
}

// Offers the group to the decoders in order; the index of the one that
// took it, or kDecoderCount. The report gives the prevailing visibility
// and the dominant weather first: once this report has delivered them,
// later visibility groups (a minimum visibility) and present-weather groups
// are not taken.
int offer(WWeather* w, char* group, const bool (&taken)[kDecoderCount])
{
    // Only the decoders of the group's languages can take it (most groups
    // have one, unknown groups none); each checks the group again itself.
    unsigned kinds = group_kinds(group);
    for (int decoder = 0; decoder < kDecoderCount && kinds != 0; decoder++) {
        if ((kinds & kDecoders[decoder].kind) == 0)
            continue;
        kinds &= ~kDecoders[decoder].kind;
        bool firstWins = decoder == kVis || decoder == kCond;
        if (firstWins && taken[decoder])
            continue;
        if (kDecoders[decoder].decode(w, group))
            return decoder;
    }
    return kDecoderCount;
}

// The exponent of the vapour pressure e(t) = 6.11 * 10^(7.5 t / (t + 237.7))
// at t degrees Celsius.
double vapour_exponent(double celsius)
{
    return 7.5 * celsius / (celsius + 237.7);
}

// Relative humidity in whole percent, truncated: 100 e(dew) / e(temp),
// with the quotient of the two powers of ten taken as one power (which
// also keeps a dew point equal to the temperature at exactly 100). A dew
// point far above the temperature (not a real report) would leave the
// int32 range; it is held at the range's end instead of overflowing.
int32 relative_humidity(int32 temp, int32 dew)
{
    double percent = 100.0 * pow(10.0, vapour_exponent(dew) - vapour_exponent(temp));
    if (!(percent < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32>(percent);
}

// Converts the values that this report delivered from the values as
// decoded (Units.h), into the units of the preferences as they are now;
// fields that it did not set keep their value, already converted by an
// earlier report, and so do the halves and the wind that it gave as not
// measured.
void convert_units(WWeather* w, const bool (&taken)[kDecoderCount])
{
    WUnits units = w->Units();
    if (taken[kTemp]) {
        if (w->tempCelsius != kBlankValue)
            w->temp = whole_degrees(w->tempCelsius, units.temp);
        if (w->dewCelsius != kBlankValue)
            w->dew = whole_degrees(w->dewCelsius, units.temp);
    }
    if (taken[kWind]) {
        if (w->windKnots != kBlankValue)
            w->windSpeed = whole_wind(w->windKnots, units);
        if (w->gustKnots != kBlankValue)
            w->windGust = whole_wind(w->gustKnots, units);
    }
    if (taken[kVis])
        w->vis = distance_in(w->visMiles, units.distance);
    if (taken[kPres])
        w->pres = shown_pressure(w->presReported, w->presGroup, units);
}

} // namespace

char* metar_find_report(const char* station, char* reply)
{
    if (station == nullptr || reply == nullptr)
        return nullptr;
    size_t stationLength = strlen(station);
    if (stationLength == 0)
        return nullptr;
    char* code = find_station(reply, station);
    if (code == nullptr)
        return nullptr;
    // The report starts past the code and the one character after it. A
    // reply that ends right after the code holds no report.
    char* afterCode = code + stationLength;
    if (*afterCode == '\0')
        return nullptr;
    char* report = afterCode + 1;
    // The report ends at the first line feed that starts a blank line or a
    // line of METAR or SPECI (raw replies hold one report a line, without
    // blank lines between).
    for (char* lf = strchr(report, '\n'); lf != nullptr; lf = strchr(lf + 1, '\n')) {
        if (lf[1] == '\n' || strncmp(lf + 1, "METAR ", 6) == 0 ||
            strncmp(lf + 1, "SPECI ", 6) == 0) {
            *lf = '\0';
            break;
        }
    }
    return report;
}

void metar_decode_report(WWeather* w, char* report)
{
    bool taken[kDecoderCount] = {};
    WUnknownGroupLines unknown;
    bool observation = true;
    char* cursor = report;
    while (char* group = next_group(&cursor, observation)) {
        if (observation && ends_observation(group))
            observation = false;
        int decoder = observation ? offer(w, group, taken) : kDecoderCount;
        if (decoder < kDecoderCount)
            taken[decoder] = true;
        else
            unknown.Add(group);
    }

    // The humidity needs both halves of the temperature group. How the air
    // feels is worked out from the values as decoded, so that both unit
    // systems name the same temperature.
    if (taken[kTemp]) {
        w->hum = w->temp != kBlankValue && w->dew != kBlankValue
                     ? relative_humidity(w->temp, w->dew)
                     : kBlankValue;
        w->tempCelsius = w->temp;
        w->dewCelsius = w->dew;
    }
    if (taken[kWind]) {
        w->windKnots = w->windSpeed;
        w->gustKnots = w->windGust;
    }
    if (taken[kVis])
        w->visMiles = w->vis;
    convert_units(w, taken);
}

void parse_metar(WWeather* w, const char* station, char* reply)
{
    if (w == nullptr)
        return;
    char* report = metar_find_report(station, reply);
    if (report == nullptr)
        return;
    WSemHolder hold(w->sem);
    if (hold.IsHeld())
        metar_decode_report(w, report);
}
