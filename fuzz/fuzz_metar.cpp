// SPDX-License-Identifier: GPL-3.0-or-later
// parse_metar on arbitrary replies. The first four bytes are the station
// code, the rest the reply, in a buffer of exactly its size. Unknown groups
// are listed, to /dev/null; the line for the reply as one unknown group is checked
// to hold no control byte but its line feed. (fuzz_metar_matchers holds
// the group matchers against regexec.)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "settings/WPrefs.h"
#include "weather/FeelsLike.h"
#include "weather/UnknownGroup.h"
#include "weather/WWeather.h"

namespace
{

WPrefs* gPrefs;
WWeather* gWeather;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (freopen("/dev/null", "w", stdout) == nullptr)
        abort();
    setenv("TZ", "UTC0", 1);
    // The unknown groups' lines are formatted and written, as with
    // NIMBOLO_DEBUG=1.
    set_unknown_group_output(UnknownGroupOutput::Listed);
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

    char line[kUnknownLineSize];
    size_t lineLength = format_unknown_group(reply.get(), line);
    if (lineLength > sizeof(line) || line[lineLength - 1] != '\n')
        abort();
    for (size_t i = 0; i + 1 < lineLength; i++) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c >= 0x7f)
            abort();
    }

    gPrefs->opMetric = (data[0] & 1) != 0;
    // The unit of each quantity from the same byte: following the switch
    // or named, and now and then a value no unit has.
    gPrefs->opTempUnit = (data[0] >> 1) % 4;
    gPrefs->opWindUnit = (data[0] >> 2) % 7;
    gPrefs->opPressureUnit = (data[0] >> 4) % 5;
    gPrefs->opVisUnit = (data[0] >> 6) % 3;
    gWeather->BlankInfo();
    gWeather->updating = false;
    parse_metar(gWeather, station, reply.get());

    const WWeather& w = *gWeather;
    if (w.sky < 0 || w.sky > 5 || w.cond < 0 || w.cond > 23 || w.condQual < 0 || w.condQual > 12 ||
        w.windDir < 0 || w.windDir > 17 || strnlen(w.timeStr, 256) == 256)
        abort();
    // A wind is unknown (no direction, blank speed), calm (speed 0) or
    // blows from a direction; only a blowing wind is "more than".
    bool unknownWind = w.windSpeed == kBlankValue && w.windDir == 0;
    bool blowing = w.windSpeed > 0 && w.windSpeed != kBlankValue && w.windDir > 0;
    if (!(unknownWind || w.windSpeed == 0 || blowing) || (w.windAbove && !blowing))
        abort();
    // Gusts and a range of directions only of a wind that blows.
    if ((w.windGust != kBlankValue && (!blowing || w.windGust <= 0)) ||
        (w.gustAbove && w.windGust == kBlankValue) ||
        (w.windGust == kBlankValue) != (w.gustKnots == kBlankValue) ||
        ((w.windFrom != kBlankValue) && (!blowing || w.windFrom < 0 || w.windFrom >= 360)))
        abort();
    // Humidity only with both halves; the values as decoded, from which the
    // feels-like text is worked out, known exactly when those shown are.
    if ((w.hum != kBlankValue && (w.temp == kBlankValue || w.dew == kBlankValue)) ||
        (w.temp == kBlankValue) != (w.tempCelsius == kBlankValue) ||
        (w.windSpeed == kBlankValue) != (w.windKnots == kBlankValue))
        abort();
    char feels[32];
    if (feels_like_text(w, feels, sizeof(feels)) != (feels[0] != '\0'))
        abort();
    const char* (WWeather::*getters[])() const = {
        &WWeather::GetTempStr,        &WWeather::GetDewStr,      &WWeather::GetSkyStr,
        &WWeather::GetCondStr,        &WWeather::GetWindStr,     &WWeather::GetVisStr,
        &WWeather::GetPresStr,        &WWeather::GetHumStr,      &WWeather::GetTimeStr,
        &WWeather::GetWindVaryingStr, &WWeather::GetWindLineStr,
    };
    for (auto get : getters) {
        if (strnlen((w.*get)(), kDisplayBufferSize) == kDisplayBufferSize)
            abort();
    }
    return 0;
}
