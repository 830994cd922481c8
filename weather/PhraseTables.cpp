// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/PhraseTables.h"

#include "locale/Translate.h"

// The texts are shown to the user exactly as written here, including their
// spelling and trailing spaces, in English; they are marked for the
// catalogue and looked up where shown. "??" marks a pairing no report
// gives and is the same in every language, so it is not in the catalogue.

const char* const sky_str[kSkyCount] = {
    // TRANSLATORS: the sky of a weather report (and the ones after it).
    N_("No Information"),   N_("Clear"),      N_("Broken clouds"),
    N_("Scattered clouds"), N_("Few clouds"), N_("Overcast"),
};

const char* const winddir_str[kWindDirCount] = {
    // TRANSLATORS: where the wind comes from (and the ones after it); "None"
    // when no direction was reported.
    N_("None"),      N_("Variable"),          N_("North"), N_("North - NorthEast"),
    N_("Northeast"), N_("East - NorthEast"),  N_("East"),  N_("East - Southeast"),
    N_("Southeast"), N_("South - Southeast"), N_("South"), N_("South - Southwest"),
    N_("Southwest"), N_("West - Southwest"),  N_("West"),  N_("West - Northwest"),
    N_("Northwest"), N_("North - Northwest"),
};

// One row per phenomenon code, one column per qualifier code:
// (none) VC - (none) + MI BC PR TS BL SH DR FZ
// clang-format off
const char* const cond_str[kCondCount * kCondQualCount] = {
    // (none)
    // TRANSLATORS: the weather of a report (rain, fog...) with its qualifier
    // (and the ones after it); a few English entries carry typos
    // ("snowfali") that stay for the English text's sake: translate what
    // they mean.
    N_("None"), N_("None"), N_("None"), N_("None"), N_("None"), N_("None"), N_("None"), N_("None"), N_("None"), N_("None"), N_("None"), N_("None"), N_("None"),
    // DZ
    N_("Drizzle"), N_("Drizzle in the vicinity"), N_("Light drizzle"), N_("Moderate drizzle"), N_("Heavy drizzle"), N_("Shallow drizzle"), N_("Patches of drizzle"), N_("Partial drizzle"), N_("Thunderstorm"), N_("Windy drizzle"), N_("Showers"), N_("Drifting drizzle"), N_("Freezing drizzle"),
    // RA
    N_("Rain "), N_("Rain in the vicinity"), N_("Light rain"), N_("Moderate rain"), N_("Heavy rain"), N_("Shallow rain"), N_("Patches of rain"), N_("Partial rainfall"), N_("Thunderstorm"), N_("Blowing rainfall"), N_("Rain showers"), N_("Drifting rain"), N_("Freezing rain"),
    // SN
    N_("Snow"), N_("Snow in the vicinity"), N_("Light snow"), N_("Moderate snow"), N_("Heavy snow"), N_("Shallow snow"), N_("Patches of snow"), N_("Partial snowfali"), N_("Snowstorm"), N_("Blowing snowfall"), N_("Snow showers"), N_("Drifting snow"), N_("Freezing snow"),
    // SG
    N_("Snow grains"), N_("Snow grains in the vicinity"), N_("Light snow grains"), N_("Moderate snow grains"), N_("Heavy snow grains"), N_("Shallow snow grains"), N_("Patches of snow grains"), N_("Partial snow grains"), N_("Snowstorm"), N_("Blowing snow grains"), N_("Snow grain showers"), N_("Drifting snow grains"), N_("Freezing snow grains"),
    // IC
    N_("Ice crystals"), N_("Ice crystals in the vicinity"), N_("Few ice crystals"), N_("Moderate ice crystals"), N_("Heavy ice crystals"), "??", N_("Patches of ice crystals"), N_("Partial ice crystals"), N_("Ice crystal storm"), N_("Blowing ice crystals"), N_("Showers of ice crystals"), N_("Drifting ice crystals"), N_("Freezing ice crystals"),
    // PE
    N_("Ice pellets"), N_("Ice pellets in the vicinity"), N_("Few ice pellets"), N_("Moderate ice pellets"), N_("Heavy ice pellets"), N_("Shallow ice pellets"), N_("Patches of ice pellets"), N_("Partial ice pellets"), N_("Ice pellet storm"), N_("Blowing ice pellets"), N_("Showers of ice pellets"), N_("Drifting ice pellets"), N_("Freezing ice pellets"),
    // GR
    N_("Hail"), N_("Hail in the vicinity"), N_("Light hail"), N_("Moderate hail"), N_("Heavy hail"), N_("Shallow hail"), N_("Patches of hail"), N_("Partial hail"), N_("Hailstorm"), N_("Blowing hail"), N_("Hail showers"), N_("Drifting hail"), N_("Freezing hail"),
    // GS
    N_("Small hail"), N_("Small hail in the vicinity"), N_("Light hail"), N_("Moderate small hail"), N_("Heavy small hail"), N_("Shallow small hail"), N_("Patches of small hail"), N_("Partial small hail"), N_("Small hailstorm"), N_("Blowing small hail"), N_("Showers of small hail"), N_("Drifting small hail"), N_("Freezing small hail"),
    // UP
    N_("Unknown precipitation"), N_("Precipitation in the vicinity"), N_("Light precipitation"), N_("Moderate precipitation"), N_("Heavy precipitation"), N_("Shallow precipitation"), N_("Patches of precipitation"), N_("Partial precipitation"), N_("Unknown thunderstorm"), N_("Blowing precipitation"), N_("Showers, type unknown"), N_("Drifting precipitation"), N_("Freezing precipitation"),
    // BR
    N_("Mist"), N_("Mist in the vicinity"), N_("Light mist"), N_("Moderate mist"), N_("Thick mist"), N_("Shallow mist"), N_("Patches of mist"), N_("Partial mist"), "??", N_("Mist with wind"), "??", N_("Drifting mist"), N_("Freezing mist"),
    // FG
    N_("Fog"), N_("Fog in the vicinity"), N_("Light fog"), N_("Moderate fog"), N_("Thick fog"), N_("Shallow fog"), N_("Patches of fog"), N_("Partial fog"), "??", N_("Fog with wind"), "??", N_("Drifting fog"), N_("Freezing fog"),
    // FU
    N_("Smoke"), N_("Smoke in the vicinity"), N_("Thin smoke"), N_("Moderate smoke"), N_("Thick smoke"), N_("Shallow smoke"), N_("Patches of smoke"), N_("Partial smoke"), N_("Smoke w/ thunders"), N_("Smoke with wind"), "??", N_("Drifting smoke"), "??",
    // VA
    N_("Volcanic ash"), N_("Volcanic ash in the vicinity"), "??", N_("Moderate volcanic ash"), N_("Thick volcanic ash"), N_("Shallow volcanic ash"), N_("Patches of volcanic ash"), N_("Partial volcanic ash"), N_("Volcanic ash w/ thunders"), N_("Blowing volcanic ash"), N_("Showers of volcanic ash "), N_("Drifting volcanic ash"), N_("Freezing volcanic ash"),
    // SA
    N_("Sand"), N_("Sand in the vicinity"), N_("Light sand"), N_("Moderate sand"), N_("Heavy sand"), "??", N_("Patches of sand"), N_("Partial sand"), "??", N_("Blowing sand"), N_("None"), N_("Drifting sand"), "??",
    // HZ
    N_("Haze"), N_("Haze in the vicinity"), N_("Light haze"), N_("Moderate haze"), N_("Thick haze"), N_("Shallow haze"), N_("Patches of haze"), N_("Partial haze"), "??", N_("Haze with wind"), "??", N_("Drifting haze"), N_("Freezing haze"),
    // PY
    N_("Sprays"), N_("Sprays in the vicinity"), N_("Light sprays"), N_("Moderate sprays"), N_("Heavy sprays"), N_("Shallow sprays"), N_("Patches of sprays"), N_("Partial sprays"), "??", N_("Blowing sprays"), "??", N_("Drifting sprays"), N_("Freezing sprays"),
    // DU
    N_("Dust"), N_("Dust in the vicinity"), N_("Light dust"), N_("Moderate dust"), N_("Heavy dust"), "??", N_("Patches of dust"), N_("Partial dust"), "??", N_("Blowing dust"), "??", N_("Drifting dust"), "??",
    // SQ
    N_("Squall"), N_("Squall in the vicinity"), N_("Light squall"), N_("Moderate squall"), N_("Heavy squall"), "??", "??", N_("Partial squall"), N_("Thunderous squall"), N_("Blowing squall"), "??", N_("Drifting squall"), N_("Freezing squall"),
    // SS
    N_("Sandstorm"), N_("Sandstorm in the vicinity"), N_("Light standstorm"), N_("Moderate sandstorm"), N_("Heavy sandstorm"), N_("Shallow sandstorm"), "??", N_("Partual sandstorm"), N_("Thunderous sandstorm"), N_("Blowing sandstorm"), "??", N_("Drifting sandstorm"), N_("Freezing sandstorm"),
    // DS
    N_("Duststorm"), N_("Duststorm in the vicinity"), N_("Light duststorm"), N_("Moderate duststorm"), N_("Heavy duststorm"), N_("Shallow duststorm"), "??", N_("Partial duststorm"), N_("Thunderous duststorm"), N_("Blowing duststorm"), "??", N_("Drifting duststorm"), N_("Freezing duststorm"),
    // FC
    N_("Funnel cloud"), N_("Funnel cloud in the vicinity"), N_("Light funnel cloud"), N_("Moderate funnel cloud"), N_("Thick funnel cloud"), N_("Shallow funnel cloud"), N_("Patches of funnel clouds"), N_("Partial funnel clouds"), "??", N_("Funnel cloud w/ wind"), "??", N_("Drifting funnel cloud"), "??",
    // +FC
    N_("Tornado"), N_("Tornado in the vicinity"), "??", N_("Moderate tornado"), N_("Raging tornado"), "??", "??", N_("Partial tornado"), N_("Thunderous tornado"), N_("Tornado"), "??", N_("Drifting tornado"), N_("Freezing tornado"),
    // PO
    N_("Dust whirls"), N_("Dust whirls in the vicinity"), N_("Light dust whirls"), N_("Moderate dust whirls"), N_("Heavy dust whirls"), N_("Shallow dust whirls"), N_("Patches of dust whirls"), N_("Partial dust whirls"), "??", N_("Blowing dust whirls"), "??", N_("Drifting dust whirls"), "??",
};
// clang-format on
