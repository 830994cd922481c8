// SPDX-License-Identifier: GPL-3.0-or-later
// The WMO weather codes (code table 4677, present weather) of the
// forecast onto the condition pictures: one table for the whole range, so
// that a model that sends a code Open-Meteo does not document today still
// gets a sensible picture.

#include <iterator>

#include "locale/Translate.h"
#include "weather/WOutlook.h"

namespace
{

// The even ids of the large pictures (ChooseBitmap.cpp).
enum : int32 {
    kBlank = 0,
    kSun = 4,
    kPartly = 6,
    kCloud = 8,
    kRain = 10,
    kSnow = 12,
    kLightning = 14,
    kMoon = 16,
    kPartlyNight = 18,
};

struct WmoRange {
    int32 first;
    int32 last;
    int32 picture;
    const char* words;
    bool precipitation;
};

// Rows in code order; each range with the reason for its picture where
// the choice is not plain.
constexpr WmoRange kRanges[] = {
    // TRANSLATORS: the weather of an hour or a day of the hourly forecast
    // (and the ones after it).
    {0, 0, kSun, N_("Clear"), false},
    {1, 1, kSun, N_("Mainly clear"), false}, // a few clouds: still a sunny sky
    {2, 2, kPartly, N_("Partly cloudy"), false},
    {3, 3, kCloud, N_("Overcast"), false},
    // Haze, smoke, dust and mist hide the sky as the METAR obscurations do,
    // which show the cloud too.
    {4, 12, kCloud, N_("Haze or mist"), false},
    {13, 13, kLightning, N_("Lightning"), false},
    {14, 16, kRain, N_("Rain in sight"), true},
    {17, 17, kLightning, N_("Thunder"), false},
    {18, 19, kCloud, N_("Squalls"), false},
    // 20-29: what fell in the past hour, not now; drawn as what it was.
    {20, 21, kRain, N_("Recent rain"), true},
    {22, 23, kSnow, N_("Recent snow"), true},
    {24, 25, kRain, N_("Recent showers"), true},
    {26, 26, kSnow, N_("Recent snow showers"), true},
    {27, 27, kRain, N_("Recent hail"), true},
    {28, 28, kCloud, N_("Recent fog"), false},
    {29, 29, kLightning, N_("Recent thunderstorm"), false},
    {30, 35, kCloud, N_("Dust storm"), false},
    {36, 39, kSnow, N_("Blowing snow"), false},
    {40, 49, kCloud, N_("Fog"), false},
    {50, 55, kRain, N_("Drizzle"), true},
    {56, 57, kRain, N_("Freezing drizzle"), true},
    {58, 59, kRain, N_("Drizzle and rain"), true},
    {60, 65, kRain, N_("Rain"), true},
    {66, 67, kRain, N_("Freezing rain"), true},
    // Rain and snow mixed: the snow is what changes the day.
    {68, 69, kSnow, N_("Rain and snow"), true},
    {70, 79, kSnow, N_("Snow"), true},
    {80, 82, kRain, N_("Rain showers"), true},
    {83, 84, kSnow, N_("Rain and snow showers"), true},
    {85, 88, kSnow, N_("Snow showers"), true},
    {89, 90, kRain, N_("Hail showers"), true},
    {91, 94, kLightning, N_("Thunder and rain"), true},
    {95, 95, kLightning, N_("Thunderstorm"), true},
    {96, 99, kLightning, N_("Thunderstorm with hail"), true},
};

const WmoRange* range_of(int32 code)
{
    for (const WmoRange& range : kRanges) {
        if (code >= range.first && code <= range.last)
            return &range;
    }
    return nullptr;
}

} // namespace

int32 wmo_picture(int32 code, bool isDay)
{
    const WmoRange* range = range_of(code);
    if (range == nullptr)
        return kBlank;
    // Only the sun and the partly cloudy sky have night forms.
    if (!isDay && range->picture == kSun)
        return kMoon;
    if (!isDay && range->picture == kPartly)
        return kPartlyNight;
    return range->picture;
}

const char* wmo_words(int32 code)
{
    const WmoRange* range = range_of(code);
    return range != nullptr ? _(range->words) : "";
}

bool wmo_is_precipitation(int32 code)
{
    const WmoRange* range = range_of(code);
    return range != nullptr && range->precipitation;
}
