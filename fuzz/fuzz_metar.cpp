// parse_metar on arbitrary replies. The first four bytes are the station
// code, the rest the reply, in a buffer of exactly its size. Every group
// of the reply is also held against the patterns: the shape checks must
// agree with regexec. Unknown groups go to /dev/null.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "settings/WPrefs.h"
#include "weather/GroupShapes.h"
#include "weather/WWeather.h"

namespace
{

WPrefs* gPrefs;
WWeather* gWeather;

void check_groups(const char* text, size_t length)
{
    const WPattern* patterns[] = {&gWeather->reTime, &gWeather->reTemp, &gWeather->reSky,
                                  &gWeather->reCond, &gWeather->reWind, &gWeather->reVis,
                                  &gWeather->rePres};
    bool (*shapes[])(const char*) = {is_time_group, is_temp_group, is_sky_group, is_cond_group,
                                     is_wind_group, is_vis_group,  is_pres_group};
    char group[64];
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != ' ' && text[end] != '\n' && text[end] != '\0')
            end++;
        size_t n = end - start < sizeof(group) - 1 ? end - start : sizeof(group) - 1;
        memcpy(group, text + start, n);
        group[n] = '\0';
        for (int i = 0; i < 7; i++) {
            if (shapes[i](group) != patterns[i]->Matches(group))
                abort();
        }
        // Two groups one space apart, as a split visibility ("1 1/2SM") is
        // offered.
        size_t pairEnd = end + 1;
        while (pairEnd < length && text[pairEnd] != ' ' && text[pairEnd] != '\n' &&
               text[pairEnd] != '\0')
            pairEnd++;
        if (end < length && text[end] == ' ' && pairEnd - start < sizeof(group)) {
            memcpy(group, text + start, pairEnd - start);
            group[pairEnd - start] = '\0';
            if (is_vis_group(group) != gWeather->reVis.Matches(group))
                abort();
        }
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (freopen("/dev/null", "w", stdout) == nullptr)
        abort();
    setenv("TZ", "UTC0", 1);
    gPrefs = new WPrefs(WPrefsStorage::MemoryOnly);
    gWeather = new WWeather(gPrefs, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    char station[5];
    memcpy(station, data, 4);
    station[4] = '\0';
    size_t length = size - 4;
    std::unique_ptr<char[]> reply(new char[length + 1]);
    memcpy(reply.get(), data + 4, length);
    reply[length] = '\0';

    check_groups(reply.get(), length);

    gPrefs->opMetric = (data[0] & 1) != 0;
    gWeather->BlankInfo();
    gWeather->updating = false;
    parse_metar(gWeather, station, reply.get());

    const WWeather& w = *gWeather;
    if (w.sky < 0 || w.sky > 5 || w.cond < 0 || w.cond > 23 || w.condQual < 0 || w.condQual > 12 ||
        w.windDir < 0 || w.windDir > 17 || strnlen(w.timeStr, 256) == 256)
        abort();
    const char* (WWeather::*getters[])() const = {
        &WWeather::GetTempStr, &WWeather::GetDewStr,  &WWeather::GetSkyStr,
        &WWeather::GetCondStr, &WWeather::GetWindStr, &WWeather::GetVisStr,
        &WWeather::GetPresStr, &WWeather::GetHumStr,  &WWeather::GetTimeStr,
    };
    for (auto get : getters) {
        if (strnlen((w.*get)(), kDisplayBufferSize) == kDisplayBufferSize)
            abort();
    }
    return 0;
}
