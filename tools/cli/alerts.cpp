// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli alerts [--zone ZONE]
//
// Fetches the active alerts of the zone (the settings' zone unless given)
// with the alert service and proxy of the settings file, through the
// alerts stage of the applet's update cycle, and prints the alerts shown.
// Exit 0 when they could be read (also when there are none), 1 with the
// reason on stderr when not.

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "input.h"
#include "locale/Translate.h"
#include "one_update.h"
#include "options.h"
#include "output.h"
#include "settings/WPrefs.h"
#include "stations.h"
#include "weather/WUpdate.h"
#include "weather/WWeather.h"

namespace
{

int usage(const char* problem)
{
    // TRANSLATORS: the problem, then the command's usage (keep its options as they are).
    (void)fprintf(stderr, _("nimbolo-cli alerts: %s (usage: alerts [--zone ZONE])\n"), problem);
    return 2;
}

} // namespace

int cli_alerts(int argc, char** argv)
{
    const char* zoneArg = nullptr;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--zone") == 0) {
            if (!option_value("alerts", argc, argv, &i, &zoneArg))
                return 2;
        } else {
            return usage(argv[i][0] == '-' ? _("unknown option") : _("unexpected argument"));
        }
    }
    if (zoneArg != nullptr && !is_zone_code(zoneArg))
        return usage(_("a zone is two letters, Z and three digits (WAZ558), or ------"));

    WPrefs prefs(WPrefsStorage::MemoryOnly);
    {
        WPrefs stored;
        copy_update_settings(stored, &prefs);
    }
    if (zoneArg != nullptr) {
        char zone[kLocZoneSize];
        copy_code_upper(zone, zoneArg, 6);
        copy_setting(prefs.opLocZone, zone);
    }
    if (strcmp(prefs.opLocZone, kNoZoneCode) == 0) {
        (void)fprintf(stderr, "%s",
                      _("nimbolo-cli alerts: no forecast zone is chosen: give --zone\n"));
        return 1;
    }
    if (prefs.opAlertServer[0] == '\0') {
        (void)fprintf(stderr, "%s",
                      _("nimbolo-cli alerts: no alert service is set (opAlertServer)\n"));
        return 1;
    }

    WWeather weather(&prefs, nullptr);
    UpdateOutcome outcome = run_one_update(weather, &WWeather::UpdateAlerts);
    WSemHolder hold(weather.sem);
    if (!hold.IsHeld())
        return 1;
    int result = 0;
    if (outcome == UpdateOutcome::Done && weather.status.alerts == WAlertCode::Current) {
        print_alerts(weather, prefs.opLocZone, stdout);
    } else {
        char text[kStatusLineSize];
        const char* reason = weather.status.alertText;
        if (weather.status.code == WStatusCode::BadSettings)
            reason = weather.status.text;
        if (reason[0] == '\0') {
            weather.GetStatusStr(text, sizeof(text));
            reason = text;
        }
        put_command_message("alerts", reason);
        result = 1;
    }
    hold.Release();
    if (finish_output("alerts") != 0)
        return 1;
    return result;
}
