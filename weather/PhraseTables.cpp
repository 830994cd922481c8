// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/PhraseTables.h"

// The texts are shown to the user exactly as written here, including their
// spelling and trailing spaces.

const char* const sky_str[kSkyCount] = {
    "No Information", "Clear", "Broken clouds", "Scattered clouds", "Few clouds", "Overcast",
};

const char* const winddir_str[kWindDirCount] = {
    "None",      "Variable",          "North", "North - NorthEast",
    "Northeast", "East - NorthEast",  "East",  "East - Southeast",
    "Southeast", "South - Southeast", "South", "South - Southwest",
    "Southwest", "West - Southwest",  "West",  "West - Northwest",
    "Northwest", "North - Northwest",
};

// One row per phenomenon code, one column per qualifier code:
// (none) VC - (none) + MI BC PR TS BL SH DR FZ
// clang-format off
const char* const cond_str[kCondCount * kCondQualCount] = {
    // (none)
    "None", "None", "None", "None", "None", "None", "None", "None", "None", "None", "None", "None", "None",
    // DZ
    "Drizzle", "Drizzle in the vicinity", "Light drizzle", "Moderate drizzle", "Heavy drizzle", "Shallow drizzle", "Patches of drizzle", "Partial drizzle", "Thunderstorm", "Windy drizzle", "Showers", "Drifting drizzle", "Freezing drizzle",
    // RA
    "Rain ", "Rain in the vicinity", "Light rain", "Moderate rain", "Heavy rain", "Shallow rain", "Patches of rain", "Partial rainfall", "Thunderstorm", "Blowing rainfall", "Rain showers", "Drifting rain", "Freezing rain",
    // SN
    "Snow", "Snow in the vicinity", "Light snow", "Moderate snow", "Heavy snow", "Shallow snow", "Patches of snow", "Partial snowfali", "Snowstorm", "Blowing snowfall", "Snow showers", "Drifting snow", "Freezing snow",
    // SG
    "Snow grains", "Snow grains in the vicinity", "Light snow grains", "Moderate snow grains", "Heavy snow grains", "Shallow snow grains", "Patches of snow grains", "Partial snow grains", "Snowstorm", "Blowing snow grains", "Snow grain showers", "Drifting snow grains", "Freezing snow grains",
    // IC
    "Ice crystals", "Ice crystals in the vicinity", "Few ice crystals", "Moderate ice crystals", "Heavy ice crystals", "??", "Patches of ice crystals", "Partial ice crystals", "Ice crystal storm", "Blowing ice crystals", "Showers of ice crystals", "Drifting ice crystals", "Freezing ice crystals",
    // PE
    "Ice pellets", "Ice pellets in the vicinity", "Few ice pellets", "Moderate ice pellets", "Heavy ice pellets", "Shallow ice pellets", "Patches of ice pellets", "Partial ice pellets", "Ice pellet storm", "Blowing ice pellets", "Showers of ice pellets", "Drifting ice pellets", "Freezing ice pellets",
    // GR
    "Hail", "Hail in the vicinity", "Light hail", "Moderate hail", "Heavy hail", "Shallow hail", "Patches of hail", "Partial hail", "Hailstorm", "Blowing hail", "Hail showers", "Drifting hail", "Freezing hail",
    // GS
    "Small hail", "Small hail in the vicinity", "Light hail", "Moderate small hail", "Heavy small hail", "Shallow small hail", "Patches of small hail", "Partial small hail", "Small hailstorm", "Blowing small hail", "Showers of small hail", "Drifting small hail", "Freezing small hail",
    // UP
    "Unknown precipitation", "Precipitation in the vicinity", "Light precipitation", "Moderate precipitation", "Heavy precipitation", "Shallow precipitation", "Patches of precipitation", "Partial precipitation", "Unknown thunderstorm", "Blowing precipitation", "Showers, type unknown", "Drifting precipitation", "Freezing precipitation",
    // BR
    "Mist", "Mist in the vicinity", "Light mist", "Moderate mist", "Thick mist", "Shallow mist", "Patches of mist", "Partial mist", "??", "Mist with wind", "??", "Drifting mist", "Freezing mist",
    // FG
    "Fog", "Fog in the vicinity", "Light fog", "Moderate fog", "Thick fog", "Shallow fog", "Patches of fog", "Partial fog", "??", "Fog with wind", "??", "Drifting fog", "Freezing fog",
    // FU
    "Smoke", "Smoke in the vicinity", "Thin smoke", "Moderate smoke", "Thick smoke", "Shallow smoke", "Patches of smoke", "Partial smoke", "Smoke w/ thunders", "Smoke with wind", "??", "Drifting smoke", "??",
    // VA
    "Volcanic ash", "Volcanic ash in the vicinity", "??", "Moderate volcanic ash", "Thick volcanic ash", "Shallow volcanic ash", "Patches of volcanic ash", "Partial volcanic ash", "Volcanic ash w/ thunders", "Blowing volcanic ash", "Showers of volcanic ash ", "Drifting volcanic ash", "Freezing volcanic ash",
    // SA
    "Sand", "Sand in the vicinity", "Light sand", "Moderate sand", "Heavy sand", "??", "Patches of sand", "Partial sand", "??", "Blowing sand", "None", "Drifting sand", "??",
    // HZ
    "Haze", "Haze in the vicinity", "Light haze", "Moderate haze", "Thick haze", "Shallow haze", "Patches of haze", "Partial haze", "??", "Haze with wind", "??", "Drifting haze", "Freezing haze",
    // PY
    "Sprays", "Sprays in the vicinity", "Light sprays", "Moderate sprays", "Heavy sprays", "Shallow sprays", "Patches of sprays", "Partial sprays", "??", "Blowing sprays", "??", "Drifting sprays", "Freezing sprays",
    // DU
    "Dust", "Dust in the vicinity", "Light dust", "Moderate dust", "Heavy dust", "??", "Patches of dust", "Partial dust", "??", "Blowing dust", "??", "Drifting dust", "??",
    // SQ
    "Squall", "Squall in the vicinity", "Light squall", "Moderate squall", "Heavy squall", "??", "??", "Partial squall", "Thunderous squall", "Blowing squall", "??", "Drifting squall", "Freezing squall",
    // SS
    "Sandstorm", "Sandstorm in the vicinity", "Light standstorm", "Moderate sandstorm", "Heavy sandstorm", "Shallow sandstorm", "??", "Partual sandstorm", "Thunderous sandstorm", "Blowing sandstorm", "??", "Drifting sandstorm", "Freezing sandstorm",
    // DS
    "Duststorm", "Duststorm in the vicinity", "Light duststorm", "Moderate duststorm", "Heavy duststorm", "Shallow duststorm", "??", "Partial duststorm", "Thunderous duststorm", "Blowing duststorm", "??", "Drifting duststorm", "Freezing duststorm",
    // FC
    "Funnel cloud", "Funnel cloud in the vicinity", "Light funnel cloud", "Moderate funnel cloud", "Thick funnel cloud", "Shallow funnel cloud", "Patches of funnel clouds", "Partial funnel clouds", "??", "Funnel cloud w/ wind", "??", "Drifting funnel cloud", "??",
    // +FC
    "Tornado", "Tornado in the vicinity", "??", "Moderate tornado", "Raging tornado", "??", "??", "Partial tornado", "Thunderous tornado", "Tornado", "??", "Drifting tornado", "Freezing tornado",
    // PO
    "Dust whirls", "Dust whirls in the vicinity", "Light dust whirls", "Moderate dust whirls", "Heavy dust whirls", "Shallow dust whirls", "Patches of dust whirls", "Partial dust whirls", "??", "Blowing dust whirls", "??", "Drifting dust whirls", "??",
};
// clang-format on
