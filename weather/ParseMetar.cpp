// Finding the station's report in a METAR service reply and decoding it.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "settings/WPrefs.h"
#include "weather/WWeather.h"

namespace
{

using Decoder = bool (*)(WWeather*, char*);

// The order in which every group is offered; the first decoder that takes a
// group ends its round.
enum DecoderIndex { kTime, kTemp, kSky, kCond, kWind, kVis, kPres, kDecoderCount };

const Decoder kDecoders[kDecoderCount] = {
    metar_tok_time, metar_tok_temp, metar_tok_sky,  metar_tok_cond,
    metar_tok_wind, metar_tok_vis,  metar_tok_pres,
};

// The first "\n" + station in the reply, or nullptr.
char* find_station(char* reply, const char* station, size_t stationLength)
{
    for (char* p = strchr(reply, '\n'); p != nullptr; p = strchr(p + 1, '\n')) {
        if (strncmp(p + 1, station, stationLength) == 0)
            return p;
    }
    return nullptr;
}

bool is_separator(char c)
{
    return c == ' ' || c == '\n';
}

double vapour_pressure(double celsius)
{
    return 6.11 * pow(10.0, 7.5 * celsius / (celsius + 237.7));
}

// Relative humidity in whole percent, truncated. A dew point far above the
// temperature (not a real report) would leave the int32 range; it is held
// at the range's end instead of overflowing.
int32 relative_humidity(int32 temp, int32 dew)
{
    double percent = 100.0 * vapour_pressure(dew) / vapour_pressure(temp);
    if (!(percent < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32>(percent);
}

// Converts the values that this report delivered; fields that it did not
// set keep their value, already converted by an earlier report.
void convert_units(WWeather* w, const bool (&taken)[kDecoderCount])
{
    if (w->IsMetric()) {
        if (taken[kWind])
            w->windSpeed = static_cast<int32>(w->windSpeed * 1.851965);
        if (taken[kVis])
            w->vis *= 1.609344;
        if (taken[kPres])
            w->pres *= 25.4;
    } else if (taken[kTemp]) {
        w->temp = w->temp * 9 / 5 + 32;
        w->dew = w->dew * 9 / 5 + 32;
    }
}

} // namespace

char* metar_find_report(const char* station, char* reply)
{
    if (station == nullptr || reply == nullptr)
        return nullptr;
    size_t stationLength = strlen(station);
    if (stationLength == 0)
        return nullptr;
    char* key = find_station(reply, station, stationLength);
    if (key == nullptr)
        return nullptr;
    // The report starts past the line feed, the code and the one character
    // after it. A reply that ends right after the code holds no report.
    char* afterCode = key + 1 + stationLength;
    if (*afterCode == '\0')
        return nullptr;
    char* report = afterCode + 1;
    if (char* blankLine = strstr(report, "\n\n"))
        *blankLine = '\0';
    return report;
}

void metar_decode_report(WWeather* w, char* report)
{
    bool taken[kDecoderCount] = {};
    char* p = report;
    for (;;) {
        while (is_separator(*p))
            p++;
        if (*p == '\0')
            break;
        char* group = p;
        while (*p != '\0' && !is_separator(*p))
            p++;
        bool last = *p == '\0';
        *p = '\0';

        int decoder = 0;
        while (decoder < kDecoderCount && !kDecoders[decoder](w, group))
            decoder++;
        if (decoder < kDecoderCount)
            taken[decoder] = true;
        else
            (void)printf("unknown metar token \"%s\"\n", group);

        if (last)
            break;
        p++;
    }

    if (taken[kTemp])
        w->hum = relative_humidity(w->temp, w->dew);
    convert_units(w, taken);
}

void parse_metar(WWeather* w, const char* station, char* reply)
{
    if (w == nullptr)
        return;
    char* report = metar_find_report(station, reply);
    if (report == nullptr)
        return;
    if (w->sem.get() != B_OK)
        return;
    metar_decode_report(w, report);
    w->sem.rel();
}
