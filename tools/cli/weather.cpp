// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli weather [--station CODE] [--zone ZONE] [--metric|--imperial]
//                     [--units temp=C,wind=kn,pressure=hPa,vis=km,precip=mm]
//                     [--updates N [--pause SECONDS]]
//
// One update with the sources and the proxy of the settings file, through
// the update cycle the applet runs (WWeather::Update), printed as the
// information window shows it: the ten rows (with how the wind's direction
// varies, when it does), the status line, a blank line
// and the forecast, then (when they could be read) a blank line and the
// alerts of the zone as nimbolo-cli alerts prints them. Exit 0 when a report was decoded; 1
// otherwise, with the reason on stderr. The settings file is read, not changed by the options.
// The report's groups that are not decoded are listed on stderr only with
// NIMBOLO_DEBUG=1, as the applet lists them (nimbolo-cli decode shows them).
//
// --updates N runs N updates of the same record one after the other, as the
// applet's timer does, SECONDS apart (--pause, 0 unless given): the later
// ones ask with what the earlier ones kept (validators, kept connections).
// Each one before the last says on stderr that it is over, with its status
// line; the last one is printed as above.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "commands.h"
#include "info_rows.h"
#include "input.h"
#include "kernel/OS.h"
#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "one_update.h"
#include "options.h"
#include "output.h"
#include "settings/WLocations.h"
#include "settings/WPrefs.h"
#include "stations.h"
#include "units_option.h"
#include "weather/WUpdate.h"
#include "weather/WWeather.h"

namespace
{

int usage(const char* problem)
{
    // TRANSLATORS: the problem, then the command's usage (keep its options as they are).
    (void)fprintf(stderr,
                  _("nimbolo-cli weather: %s (usage: weather [--station CODE] [--zone ZONE] "
                    "[--metric|--imperial] [--units LIST] [--updates N [--pause SECONDS]])\n"),
                  problem);
    return 2;
}

// A number from `low` to `high` (a whole one when `whole`); false when the
// text is not one.
bool read_number(const char* text, double low, double high, bool whole, double* out)
{
    char* end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value >= low && value <= high) ||
        (whole && value != double(long(value))))
        return false;
    *out = value;
    return true;
}

} // namespace

int cli_weather(int argc, char** argv)
{
    const char* stationArg = nullptr;
    const char* zoneArg = nullptr;
    const char* unitsArg = nullptr;
    int metric = -1; // the settings'
    double updates = 1;
    double pause = 0;
    for (int i = 0; i < argc; i++) {
        bool units = strcmp(argv[i], "--metric") == 0 || strcmp(argv[i], "--imperial") == 0;
        if (strcmp(argv[i], "--station") == 0) {
            if (!option_value("weather", argc, argv, &i, &stationArg))
                return 2;
        } else if (strcmp(argv[i], "--zone") == 0) {
            if (!option_value("weather", argc, argv, &i, &zoneArg))
                return 2;
        } else if (strcmp(argv[i], "--units") == 0) {
            if (!option_value("weather", argc, argv, &i, &unitsArg))
                return 2;
        } else if (strcmp(argv[i], "--updates") == 0 || strcmp(argv[i], "--pause") == 0) {
            bool count = argv[i][2] == 'u';
            const char* text = nullptr;
            if (!option_value("weather", argc, argv, &i, &text))
                return 2;
            if (!read_number(text, count ? 1 : 0, count ? 100 : 3600, count,
                             count ? &updates : &pause))
                return usage(count ? _("--updates takes a number from 1 to 100")
                                   : _("--pause takes seconds from 0 to 3600"));
        } else if (units) {
            int wanted = strcmp(argv[i], "--metric") == 0 ? 1 : 0;
            if (metric >= 0 && metric != wanted)
                return usage(_("--metric and --imperial exclude each other"));
            metric = wanted;
        } else {
            return usage(argv[i][0] == '-' ? _("unknown option") : _("unexpected argument"));
        }
    }
    if (stationArg != nullptr && !is_station_code(stationArg))
        return usage(_("a station code is four letters or digits"));
    if (zoneArg != nullptr && !is_zone_code(zoneArg))
        return usage(_("a zone is two letters, Z and three digits (WAZ558), or ------"));

    WPrefs prefs(WPrefsStorage::MemoryOnly);
    load_update_settings(&prefs, metric, stationArg);
    // Then a quantity that --units names takes that unit.
    if (unitsArg != nullptr && !apply_units_option("weather", unitsArg, &prefs))
        return 2;
    if (zoneArg != nullptr) {
        char zone[kLocZoneSize];
        copy_code_upper(zone, zoneArg, 6);
        copy_setting(prefs.opLocZone, zone);
    }

    WWeather weather(&prefs, nullptr);
    UpdateOutcome outcome = run_one_update(weather, &WWeather::Update);
    for (int done = 1; done < int(updates); done++) {
        char text[kStatusLineSize] = "";
        {
            WSemHolder hold(weather.sem);
            if (hold.IsHeld())
                weather.GetStatusStr(text, sizeof(text));
        }
        // TRANSLATORS: after each of the updates nimbolo-cli weather
        // --updates N makes: its number, their count, then the status line.
        put_command_message("weather",
                            format_text(_("update %d of %d over: "), done, int(updates)) + text);
        (void)snooze(bigtime_t(pause * 1e6));
        outcome = run_one_update(weather, &WWeather::Update);
    }

    WSemHolder hold(weather.sem);
    if (!hold.IsHeld())
        return 1;
    weather.updating = false;
    int result = 0;
    if (outcome == UpdateOutcome::Done && weather.status.code == WStatusCode::Observed) {
        print_info_rows(weather);
        char text[kStatusLineSize];
        weather.GetStatusStr(text, sizeof(text));
        put_text(stdout, text, TerminalLines::Escape);
        (void)printf("\n\n");
        if (weather.GetForecastNote(text, sizeof(text)))
            put_text(stdout, text, TerminalLines::Escape);
        else
            put_text(stdout, weather.GetForeStr(), TerminalLines::Keep);
        (void)printf("\n");
        if (weather.status.alerts == WAlertCode::Current) {
            (void)printf("\n");
            print_alerts(weather, weather.status.alertZone, stdout);
        }
    } else {
        // The reason alone: the tool does not try again.
        const char* reason = weather.status.text;
        char text[kStatusLineSize];
        if (weather.status.code == WStatusCode::NoLocation || reason[0] == '\0') {
            weather.GetStatusStr(text, sizeof(text));
            reason = text;
        }
        put_command_message("weather", reason);
        result = 1;
    }
    hold.Release();
    if (finish_output("weather") != 0)
        return 1;
    return result;
}
