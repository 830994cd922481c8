// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli decode STATION [--imperial]: decodes a METAR service reply
// from standard input and prints the rows of the information window, after
// the lines of the report's groups that are not decoded. A reply without
// the station's report, or whose report holds nothing that decodes, exits
// 1 with one line on stderr instead of the rows.

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "info_rows.h"
#include "input.h"
#include "locale/Translate.h"
#include "options.h"
#include "settings/WLocations.h"
#include "settings/WPrefs.h"
#include "stations.h"
#include "units_option.h"
#include "weather/UnknownGroup.h"
#include "weather/WWeather.h"

namespace
{

// The reply the applet reads is at most 4 KiB; a larger input is decoded
// all the same, up to a limit that keeps a mistaken pipe from filling memory.
constexpr size_t kInputLimit = 64u << 20;

int usage(const char* problem)
{
    // TRANSLATORS: the problem, then the command's usage (keep its options as they are).
    (void)fprintf(stderr,
                  _("nimbolo-cli decode: %s (usage: decode STATION [--imperial] [--units LIST])\n"),
                  problem);
    return 2;
}

} // namespace

int cli_decode(int argc, char** argv)
{
    const char* stationArg = nullptr;
    const char* unitsArg = nullptr;
    bool metric = true;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--imperial") == 0) {
            metric = false;
        } else if (strcmp(argv[i], "--units") == 0) {
            if (!option_value("decode", argc, argv, &i, &unitsArg))
                return 2;
        } else if (argv[i][0] == '-') {
            return usage(_("unknown option"));
        } else if (stationArg == nullptr) {
            stationArg = argv[i];
        } else {
            return usage(_("too many arguments"));
        }
    }
    if (stationArg == nullptr)
        return usage(_("missing station code"));
    if (!is_station_code(stationArg))
        return usage(_("a station code is four letters or digits"));
    char station[kLocCodeSize];
    copy_code_upper(station, stationArg, 4);

    WPrefs prefs(WPrefsStorage::MemoryOnly);
    prefs.opMetric = metric;
    // A quantity that --units names takes that unit, the others follow
    // --imperial or metric; refused before the input is read.
    if (unitsArg != nullptr && !apply_units_option("decode", unitsArg, &prefs))
        return 2;

    std::string reply;
    if (!read_standard_input("decode", kInputLimit, reply))
        return 1;
    copy_setting(prefs.opLocCode, station);
    // The station's name from the built-in list (no file is read or
    // written); a station it lacks is shown by its code.
    WLocations locations(LocationString, kLocationStringLength);
    const WLocation* location =
        locations.root != nullptr ? find_station(locations.root->children, station) : nullptr;
    copy_setting(prefs.opLocName, location != nullptr ? location->name : station);

    // Listing the groups that are not decoded is what this command is for.
    set_unknown_group_output(UnknownGroupOutput::Listed);
    WWeather weather(&prefs, nullptr);
    parse_metar(&weather, station, reply.data());
    weather.updating = false;

    {
        WSemHolder hold(weather.sem);
        if (!hold.IsHeld())
            return 1;
        if (!weather.HasObservation()) {
            (void)fflush(stdout);
            (void)fprintf(stderr, _("nimbolo-cli decode: no report for %s found in the input\n"),
                          station);
            return 1;
        }
        print_info_rows(weather);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
