// SPDX-License-Identifier: GPL-3.0-or-later
// A weather record of its own for the forecast tests, with the extraction
// as the update thread runs it.
#pragma once

#include <string>

#include "settings/WPrefs.h"
#include "weather/WWeather.h"

struct ForecastRecord {
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    WWeather weather{&prefs, nullptr};
    ForecastRecord() { weather.updating = false; }
    // The forecast of `zone` that parse_iwin takes from a copy of `page`.
    std::string Extract(const char* zone, const std::string& page)
    {
        std::string text = page;
        parse_iwin(&weather, zone, text.data());
        return weather.GetForeStr();
    }
};
