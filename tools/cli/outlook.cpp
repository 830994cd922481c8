// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli forecast --hourly [--hours N] | --daily [--station CODE]
// [--metric|--imperial]
//
// One update with the sources of the settings file, through the update
// cycle the applet runs (WWeather::Update), and the hourly or daily
// forecast of the station's coordinates it read, as a table in the units
// asked for and on the place's clock. Exit 0 when a forecast was read; 1
// otherwise, with the reason on stderr.

#include "outlook.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "locale/TextColumns.h"
#include "locale/Translate.h"
#include "one_update.h"
#include "options.h"
#include "output.h"
#include "settings/WPrefs.h"
#include "stations.h"
#include "weather/OutlookStrings.h"
#include "weather/WWeather.h"

namespace
{

// Used when --hours is absent. It is a ceiling: print_hours shows fewer rows when the forecast
// ends sooner.
constexpr int kDefaultHours = 24;

// The problem arrives already translated, since the callers wrap it in _(). Returning 2 lets them
// write "return usage(...)" and keeps wrong arguments apart from status 1, a forecast that could
// not be had.
int usage(const char* problem)
{
    // TRANSLATORS: the problem, then the command's usage (keep its options as they are).
    (void)fprintf(stderr,
                  _("nimbolo-cli forecast: %s (usage: forecast --hourly [--hours N] | --daily "
                    "[--station CODE] [--metric|--imperial])\n"),
                  problem);
    return 2;
}

// Builds every row first and prints once, because aligned_table takes the whole table. The caller
// has checked that count is at least 1, so the cast to size_t below cannot wrap.
void print_hours(const WOutlook& outlook, time_t now, int count, OutlookUnits units)
{
    // Columns, headings and the cells pushed in the loop are matched by position alone: a column
    // added or moved here must change in all three.
    const std::vector<TableColumn> columns = {
        {12, ColumnAlign::Left}, {22, ColumnAlign::Left}, {7, ColumnAlign::Right},
        {7, ColumnAlign::Right}, {7, ColumnAlign::Right}, {8, ColumnAlign::Right},
        {9, ColumnAlign::Right}, {9, ColumnAlign::Right},
    };
    // TRANSLATORS: the headings of nimbolo-cli's hourly forecast table.
    std::vector<TableRow> rows = {{_("Time"), _("Weather"), _("Temp"), _("Feels"), _("Chance"),
                                   _("Precip"), _("Wind"), _("Gusts")}};
    size_t from = outlook_hour_from(outlook, now);
    // Two bounds: the end of the forecast and the count asked for. With 48 hours stored, from at
    // 30 and a count of 24, the loop stops at 48 after 18 rows. If from is already the size, only
    // the headings are printed.
    for (size_t i = from; i < outlook.hours.size() && i < from + size_t(count); i++) {
        const WOutlookHour& h = outlook.hours[i];
        // Starts empty because outlook_day_of may find no day for the hour; the row then shows the
        // clock alone after the space.
        char day[32] = "";
        char clock[32], temp[16], feels[16], chance[16], amount[16], wind[16], gusts[16];
        if (const WOutlookDay* d = outlook_day_of(outlook, h.time))
            (void)outlook_day_str(*d, day, sizeof(day));
        std::string when =
            std::string(day) + " " +
            outlook_clock_str(h.time, outlook.utcOffset, ClockForm::Hour, clock, sizeof(clock));
        rows.push_back({when, wmo_words(h.code),
                        outlook_temp_str(h.temp, units, temp, sizeof(temp)),
                        outlook_temp_str(h.feelsLike, units, feels, sizeof(feels)),
                        outlook_chance_str(h.precipChance, chance, sizeof(chance)),
                        outlook_amount_str(h.precip, units, amount, sizeof(amount)),
                        outlook_wind_str(h.wind, units, wind, sizeof(wind)),
                        outlook_wind_str(h.gusts, units, gusts, sizeof(gusts))});
    }
    (void)fputs(aligned_table(columns, rows).c_str(), stdout);
}

void print_days(const WOutlook& outlook, OutlookUnits units)
{
    const std::vector<TableColumn> columns = {
        {7, ColumnAlign::Left},  {22, ColumnAlign::Left}, {7, ColumnAlign::Right},
        {7, ColumnAlign::Right}, {7, ColumnAlign::Right}, {8, ColumnAlign::Right},
        {9, ColumnAlign::Right}, {9, ColumnAlign::Right}, {9, ColumnAlign::Right},
    };
    // TRANSLATORS: the headings of nimbolo-cli's daily forecast table.
    std::vector<TableRow> rows = {{_("Day"), _("Weather"), _("High"), _("Low"), _("Chance"),
                                   _("Precip"), _("Gusts"), _("Sunrise"), _("Sunset")}};
    // Every day read is shown; there is no count here, as cli_outlook refuses --hours with
    // --daily.
    for (const WOutlookDay& d : outlook.days) {
        char day[32], high[16], low[16], chance[16], amount[16], gusts[16];
        // A sunrise or sunset of 0 means there is no time to show, and the dash set here stays in
        // the cell.
        char rise[32] = "-", set[32] = "-";
        if (d.sunrise != 0)
            (void)outlook_clock_str(d.sunrise, outlook.utcOffset, ClockForm::Minute, rise,
                                    sizeof(rise));
        if (d.sunset != 0)
            (void)outlook_clock_str(d.sunset, outlook.utcOffset, ClockForm::Minute, set,
                                    sizeof(set));
        rows.push_back({outlook_day_str(d, day, sizeof(day)), wmo_words(d.code),
                        outlook_temp_str(d.high, units, high, sizeof(high)),
                        outlook_temp_str(d.low, units, low, sizeof(low)),
                        outlook_chance_str(d.precipChance, chance, sizeof(chance)),
                        outlook_amount_str(d.precip, units, amount, sizeof(amount)),
                        outlook_wind_str(d.gusts, units, gusts, sizeof(gusts)), rise, set});
    }
    (void)fputs(aligned_table(columns, rows).c_str(), stdout);
}

} // namespace

bool is_outlook_request(int argc, char** argv)
{
    // Only looks for the two words, at any position. Conflicts and unknown options are left to
    // cli_outlook, which reads the arguments again.
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--hourly") == 0 || strcmp(argv[i], "--daily") == 0)
            return true;
    }
    return false;
}

int cli_outlook(int argc, char** argv)
{
    enum class Table { None, Hourly, Daily } table = Table::None;
    const char* stationArg = nullptr;
    const char* hoursArg = nullptr;
    // 1 for --metric, 0 for --imperial; -1 when neither was given.
    int metric = -1; // the settings'
    for (int i = 0; i < argc; i++) {
        Table asked = strcmp(argv[i], "--hourly") == 0  ? Table::Hourly
                      : strcmp(argv[i], "--daily") == 0 ? Table::Daily
                                                        : Table::None;
        if (asked != Table::None) {
            // Repeating the same option is accepted; only two different tables conflict.
            if (table != Table::None && table != asked)
                return usage(_("--hourly and --daily exclude each other"));
            table = asked;
        } else if (strcmp(argv[i], "--hours") == 0) {
            // option_value moves i onto the value, so the loop's own step goes past it. It has
            // also printed its message, hence the plain return.
            if (!option_value("forecast", argc, argv, &i, &hoursArg))
                return 2;
        } else if (strcmp(argv[i], "--station") == 0) {
            if (!option_value("forecast", argc, argv, &i, &stationArg))
                return 2;
        } else if (strcmp(argv[i], "--metric") == 0 || strcmp(argv[i], "--imperial") == 0) {
            int wanted = strcmp(argv[i], "--metric") == 0 ? 1 : 0;
            if (metric >= 0 && metric != wanted)
                return usage(_("--metric and --imperial exclude each other"));
            metric = wanted;
        } else {
            return usage(argv[i][0] == '-' ? _("unknown option") : _("unexpected argument"));
        }
    }
    int hours = kDefaultHours;
    // Checked after the loop, so that "--hours 12 --hourly" works as well as the other order.
    if (hoursArg != nullptr) {
        if (table != Table::Hourly)
            return usage(_("--hours goes with --hourly"));
        char* end = nullptr;
        long n = strtol(hoursArg, &end, 10);
        // The whole text must be a number: "abc" stops strtol at the start and "12h" at the h. A
        // number too large for long comes back as LONG_MAX and fails the upper bound. The message
        // spells that bound out, so it has to follow kMaxOutlookHours.
        if (end == hoursArg || *end != '\0' || n < 1 || n > long(kMaxOutlookHours))
            return usage(_("--hours takes a number of hours from 1 to 384"));
        hours = int(n);
    }
    if (stationArg != nullptr && !is_station_code(stationArg))
        return usage(_("a station code is four letters or digits"));

    // The record is in memory only, so the station and units given here do not reach the settings
    // file.
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    load_update_settings(&prefs, metric, stationArg);
    if (prefs.opForecastServer[0] == '\0') {
        (void)fprintf(stderr, "%s",
                      _("nimbolo-cli forecast: no forecast service is set (opForecastServer)\n"));
        return 1;
    }

    WWeather weather(&prefs, nullptr);
    (void)run_one_update(weather, &WWeather::Update);
    // The update's outcome is ignored above: the report can fail while the forecast was read, so
    // this pointer decides. Sharing ownership keeps the forecast alive once the lock is released.
    std::shared_ptr<const WOutlook> outlook;
    char reason[kStatusTextSize] = "";
    char place[kLocNameSize + 16];
    {
        // All that is needed from the record is copied under its lock, and the printing happens
        // after the block.
        WSemHolder hold(weather.sem);
        if (!hold.IsHeld())
            return 1;
        outlook = weather.outlook;
        // The forecast's own reason comes first, the general status text only when that is empty.
        if (weather.status.outlook != WOutlookCode::Current)
            copy_setting(reason, weather.status.outlookText[0] != '\0' ? weather.status.outlookText
                                                                       : weather.status.text);
        if (strcmp(weather.place.code, kNoLocationCode) == 0)
            snprintf(place, sizeof(place), "%s", weather.GetLocStr()); // no station near
        else
            snprintf(place, sizeof(place), "%s (%s)", weather.GetLocStr(), weather.place.code);
    }
    if (outlook == nullptr) {
        put_command_message("forecast",
                            reason[0] != '\0' ? reason : _("no forecast could be read"));
        return 1;
    }
    // Taken from the record, not from metric, which is still -1 when no unit option was given.
    OutlookUnits units = prefs.opMetric ? OutlookUnits::Metric : OutlookUnits::Imperial;
    int offset = outlook->utcOffset;
    char zone[16];
    // The offset is in seconds: -12600 gives -3 hours and, from 12600 % 3600 / 60, 30 minutes, so
    // "UTC-3:30". Without abs the remainder would be negative and put a second minus sign in the
    // minutes.
    snprintf(zone, sizeof(zone), "UTC%+d:%02d", offset / 3600, std::abs(offset) % 3600 / 60);
    // The place's name is a stored setting and may hold anything.
    std::string shownPlace = terminal_text(place, TerminalLines::Escape);
    // TRANSLATORS: the place ("Seattle (KSEA)"), then the times' zone ("UTC-8:00").
    (void)printf(_("Forecast for %s, times at %s\n\n"), shownPlace.c_str(), zone);
    if (table == Table::Daily)
        print_days(*outlook, units);
    else
        print_hours(*outlook, time_t(weather.Clock()->Now().wall / kSecond), hours, units);
    (void)printf("\n%s\n", _("Weather data by Open-Meteo.com"));
    // The printing calls above discard their results; a failed write shows up here and makes the
    // status 1.
    return finish_output(nullptr);
}
