// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WAlertsText.h"

#include <ctime>

#include "locale/DisplayTime.h"
#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "weather/WWeather.h"

std::string local_time(time_t when)
{
    tm parts;
    if (localtime_r(&when, &parts) == nullptr)
        return "?";
    char day[64], clock[32];
    display_date(parts, day, sizeof(day));
    display_clock(parts.tm_hour, parts.tm_min, ClockForm::Minute, clock, sizeof(clock));
    return std::string(day) + ", " + clock;
}

namespace
{

// The service's texts are wrapped at about 70 columns: single line breaks
// are joined, blank lines stay as paragraph breaks.
std::string unwrapped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\r')
            continue;
        if (c == '\n') {
            // Both breaks of a pair must match: the first sees the one after it, the second the
            // one already in out. So "a\n\nb" keeps its gap, while "a\nb" becomes "a b".
            bool paragraph = (i + 1 < text.size() && text[i + 1] == '\n') ||
                             (!out.empty() && out.back() == '\n');
            if (paragraph) {
                out += '\n';
                continue;
            }
            // A list item ("* WHAT...", "- ...") begins a line of its own.
            bool item = i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '-');
            out += item ? '\n' : ' ';
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

std::string alerts_tab_text(const WWeather& weather)
{
    std::vector<WAlert> alerts = weather.ShownAlerts();
    const WUpdateStatus& status = weather.status;
    if (alerts.empty()) {
        switch (status.alerts) {
        case WAlertCode::Waiting:
            return "";
        case WAlertCode::Off:
            return _("No alert service is set.");
        case WAlertCode::NoZone:
            return _("The location has no forecast zone, and alerts are given by zone.");
        case WAlertCode::Failed:
            if (status.alertZone[0] == '\0')
                return std::string(status.alertText) + ".";
            break;
        case WAlertCode::Current:
            break;
        }
        // TRANSLATORS: %s is the forecast zone's code ("WAZ558").
        return format_text(_("No active alerts for %s"), status.alertZone);
    }
    std::string text;
    for (const WAlert& a : alerts) {
        if (!text.empty())
            text += "\n\n";
        text += a.event + "\n";
        if (!a.headline.empty())
            text += a.headline + "\n";
        if (a.onset != 0 && a.until != 0)
            // TRANSLATORS: when an alert is in force; each %s is a day and
            // time ("Mon 22 Dec, 4:00 am").
            text += format_text(_("From %s until %s"), local_time(a.onset).c_str(),
                                local_time(a.until).c_str());
        else if (a.onset != 0)
            text += format_text(_("From %s until further notice"), local_time(a.onset).c_str());
        else if (a.until != 0)
            text += format_text(_("Until %s"), local_time(a.until).c_str());
        text += "\n";
        if (!a.area.empty())
            // TRANSLATORS: %s is the list of places the alert is for.
            text += format_text(_("Area: %s"), a.area.c_str()) + "\n";
        if (!a.description.empty())
            text += "\n" + unwrapped(a.description) + "\n";
        if (!a.instruction.empty())
            text += "\n" + unwrapped(a.instruction) + "\n";
    }
    if (status.alerts == WAlertCode::Failed)
        text += std::string("\n") + status.alertText + ".\n";
    return text;
}
