// nimbolo-cli weather [--station CODE] [--zone ZONE] [--metric|--imperial]
//
// One update with the sources and the proxy of the settings file, through
// the update cycle the applet runs (WWeather::Update), printed as the
// information window shows it: the ten rows, the status line, a blank line
// and the forecast. Exit 0 when a report was decoded; 1 otherwise, with
// the reason on stderr. The settings file is read, not changed by the
// options.

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "commands.h"
#include "info_rows.h"
#include "input.h"
#include "kernel/OS.h"
#include "settings/WLocations.h"
#include "settings/WPrefs.h"
#include "stations.h"
#include "weather/WUpdate.h"
#include "weather/WWeather.h"

namespace
{

constexpr bigtime_t kPoll = 20000;

int usage(const char* problem)
{
    (void)fprintf(stderr,
                  "nimbolo-cli weather: %s (usage: weather [--station CODE] [--zone ZONE] "
                  "[--metric|--imperial])\n",
                  problem);
    return 2;
}

// The settings the update reads, from the settings file, into a record
// that touches no file.
void copy_settings(const WPrefs& from, WPrefs* to)
{
    to->opMetric = from.opMetric;
    to->opDetailed = from.opDetailed;
    to->opUpdateSpeed = from.opUpdateSpeed;
    copy_setting(to->opMetarServer, from.opMetarServer);
    copy_setting(to->opIwinServer, from.opIwinServer);
    copy_setting(to->opLocName, from.opLocName);
    copy_setting(to->opLocCode, from.opLocCode);
    copy_setting(to->opLocZone, from.opLocZone);
    to->opUseProxy = from.opUseProxy;
    copy_setting(to->opProxyServer, from.opProxyServer);
    to->opProxyPort = from.opProxyPort;
}

enum class Outcome { Running, Done, Failed };

// Where the update stands: done once its thread has finished, failed once
// its first attempt at the report did (the applet would try again; one
// update of the tool is one attempt) or it could not start.
Outcome outcome_of(WWeather& weather)
{
    if (weather.sem.get() != B_OK)
        return Outcome::Failed;
    WStatusCode code = weather.status.code;
    bool attempting = weather.status.attempting;
    weather.sem.rel();
    if (code == WStatusCode::NoLocation || code == WStatusCode::BadSettings ||
        (code == WStatusCode::Failed && !attempting))
        return Outcome::Failed;
    std::shared_ptr<WUpdateControl> control = weather.UpdateControl();
    if (control == nullptr)
        return Outcome::Failed;
    return control->IsFinished() ? Outcome::Done : Outcome::Running;
}

} // namespace

int cli_weather(int argc, char** argv)
{
    const char* stationArg = nullptr;
    const char* zoneArg = nullptr;
    int metric = -1; // the settings'
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--station") == 0 && i + 1 < argc)
            stationArg = argv[++i];
        else if (strcmp(argv[i], "--zone") == 0 && i + 1 < argc)
            zoneArg = argv[++i];
        else if (strcmp(argv[i], "--metric") == 0)
            metric = 1;
        else if (strcmp(argv[i], "--imperial") == 0)
            metric = 0;
        else
            return usage(argv[i][0] == '-' ? "unknown option" : "unexpected argument");
    }
    if (stationArg != nullptr && !is_station_code(stationArg))
        return usage("a station code is four letters or digits");
    if (zoneArg != nullptr && !is_zone_code(zoneArg))
        return usage("a zone is two letters, Z and three digits (WAZ558), or ------");

    WPrefs prefs(WPrefsStorage::MemoryOnly);
    {
        WPrefs stored;
        copy_settings(stored, &prefs);
    }
    if (metric >= 0)
        prefs.opMetric = metric == 1;
    if (stationArg != nullptr) {
        char station[kLocCodeSize];
        copy_code_upper(station, stationArg, 4);
        copy_setting(prefs.opLocCode, station);
        // The station's name and zone from the built-in list; a station
        // it lacks is shown by its code and has no zone.
        WLocations locations(LocationString, kLocationStringLength);
        const WLocation* location =
            locations.root != nullptr ? find_station(locations.root->children, station) : nullptr;
        copy_setting(prefs.opLocName, location != nullptr ? location->name : station);
        copy_setting(prefs.opLocZone, location != nullptr ? location->zone : kNoZoneCode);
    }
    if (zoneArg != nullptr) {
        char zone[kLocZoneSize];
        copy_code_upper(zone, zoneArg, 6);
        copy_setting(prefs.opLocZone, zone);
    }

    // The decoder's diagnostics (unknown groups) go to stderr, so that
    // stdout holds the rows alone.
    (void)fflush(stdout);
    int savedStdout = dup(STDOUT_FILENO);
    if (savedStdout >= 0)
        (void)dup2(STDERR_FILENO, STDOUT_FILENO);
    WWeather weather(&prefs, nullptr);
    weather.Update();
    Outcome outcome;
    while ((outcome = outcome_of(weather)) == Outcome::Running)
        (void)snooze(kPoll);
    (void)fflush(stdout);
    if (savedStdout >= 0) {
        (void)dup2(savedStdout, STDOUT_FILENO);
        close(savedStdout);
    }

    if (weather.sem.get() != B_OK)
        return 1;
    weather.updating = false;
    int result = 0;
    if (outcome == Outcome::Done && weather.status.code == WStatusCode::Observed) {
        print_info_rows(weather);
        char text[kStatusLineSize];
        weather.GetStatusStr(text, sizeof(text));
        (void)printf("%s\n\n", text);
        if (weather.GetForecastNote(text, sizeof(text)))
            (void)printf("%s\n", text);
        else
            (void)printf("%s\n", weather.GetForeStr());
    } else {
        // The reason alone: the tool does not try again.
        const char* reason = weather.status.text;
        char text[kStatusLineSize];
        if (weather.status.code == WStatusCode::NoLocation || reason[0] == '\0') {
            weather.GetStatusStr(text, sizeof(text));
            reason = text;
        }
        (void)fprintf(stderr, "nimbolo-cli weather: %s\n", reason);
        result = 1;
    }
    weather.sem.rel();
    if (fflush(stdout) != 0)
        return 1;
    return result;
}
