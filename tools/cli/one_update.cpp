// SPDX-License-Identifier: GPL-3.0-or-later
#include "one_update.h"

#include <cstring>
#include <string>
#include <unistd.h>

#include "kernel/OS.h"
#include "locale/Translate.h"
#include "output.h"
#include "settings/WPrefs.h"
#include "weather/WUpdate.h"
#include "weather/WWeather.h"

namespace
{

// In microseconds, as snooze takes them: 20 ms between two looks at the status.
constexpr bigtime_t kPoll = 20000;

enum class Outcome { Running, Done, Failed };

Outcome outcome_of(WWeather& weather)
{
    WStatusCode code;
    bool attempting;
    {
        WSemHolder hold(weather.sem);
        if (!hold.IsHeld())
            return Outcome::Failed;
        code = weather.status.code;
        attempting = weather.status.attempting;
    }
    std::shared_ptr<WUpdateControl> control = weather.UpdateControl();
    // A place with no station near has no report, but its forecasts are
    // on their way.
    if (code == WStatusCode::NoLocation && control != nullptr && !control->IsFinished())
        return Outcome::Running;
    if (code == WStatusCode::NoLocation || code == WStatusCode::BadSettings ||
        (code == WStatusCode::Failed && !attempting))
        return Outcome::Failed;
    if (control == nullptr)
        return Outcome::Failed;
    return control->IsFinished() ? Outcome::Done : Outcome::Running;
}

} // namespace

void copy_update_settings(const WPrefs& from, WPrefs* to)
{
    to->opMetric = from.opMetric;
    to->opTempUnit = from.opTempUnit;
    to->opWindUnit = from.opWindUnit;
    to->opPressureUnit = from.opPressureUnit;
    to->opVisUnit = from.opVisUnit;
    to->opPrecipUnit = from.opPrecipUnit;
    to->opDetailed = from.opDetailed;
    to->opUpdateSpeed = from.opUpdateSpeed;
    copy_setting(to->opMetarServer, from.opMetarServer);
    copy_setting(to->opIwinServer, from.opIwinServer);
    copy_setting(to->opAlertServer, from.opAlertServer);
    copy_setting(to->opForecastServer, from.opForecastServer);
    copy_setting(to->opLocName, from.opLocName);
    copy_setting(to->opLocCode, from.opLocCode);
    copy_setting(to->opLocZone, from.opLocZone);
    // A place with no station near is forecast for the coordinates its
    // entry in the list holds.
    copy_setting(to->opPlaces, from.opPlaces);
    to->opUseProxy = from.opUseProxy;
    copy_setting(to->opProxyServer, from.opProxyServer);
    to->opProxyPort = from.opProxyPort;
}

UpdateOutcome run_one_update(WWeather& weather, void (WWeather::*start)())
{
    // The decoder's diagnostics (unknown groups) go to stderr, so that
    // stdout holds the results alone.
    (void)fflush(stdout);
    // When dup fails there would be no way back to the real stdout, so the redirection is then
    // skipped altogether.
    int savedStdout = dup(STDOUT_FILENO);
    if (savedStdout >= 0)
        (void)dup2(STDERR_FILENO, STDOUT_FILENO);
    (weather.*start)();
    Outcome outcome;
    while ((outcome = outcome_of(weather)) == Outcome::Running)
        (void)snooze(kPoll);
    (void)fflush(stdout);
    // The flush above has to come first: diagnostics still in the buffer would otherwise come out
    // on the restored stdout, among the results.
    if (savedStdout >= 0) {
        (void)dup2(savedStdout, STDOUT_FILENO);
        close(savedStdout);
    }
    return outcome == Outcome::Done ? UpdateOutcome::Done : UpdateOutcome::Failed;
}

void print_alerts(WWeather& weather, const char* zone, FILE* out)
{
    std::vector<WAlert> alerts = weather.ShownAlerts();
    if (alerts.empty()) {
        // The zone may come from a settings file: escaped like its words.
        std::string shownZone = terminal_text(zone, TerminalLines::Escape);
        (void)fprintf(out, _("No active alerts for %s\n"), shownZone.c_str());
        return;
    }
    // The service's words may hold anything: a terminal sees them escaped,
    // the description's line breaks kept.
    for (size_t i = 0; i < alerts.size(); i++) {
        const WAlert& a = alerts[i];
        if (i > 0)
            (void)fputc('\n', out);
        put_text(out, a.event, TerminalLines::Escape);
        (void)fputc('\n', out);
        put_text(out, a.headline, TerminalLines::Escape);
        (void)fputc('\n', out);
        put_text(out, a.description, TerminalLines::Keep);
        (void)fputc('\n', out);
    }
}
