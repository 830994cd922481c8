// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WTrayToolTip.h"

#include <cstdio>

#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "weather/UnitTexts.h"

namespace
{

bool has_text(const char* text)
{
    // The null test must come first, since text[0] reads through the pointer.
    return text != nullptr && text[0] != '\0';
}

// The newline goes in front of a line, not after it, so the first line has none before it and the
// last leaves none behind.
void add_line(std::string* text, const std::string& line)
{
    if (!text->empty())
        *text += '\n';
    *text += line;
}

} // namespace

TrayToolTip tray_tooltip(const char* place, const char* temperature, const char* feelsLike,
                         const char* conditions, const char* status, const char* alert,
                         const char* wind, const char* nextHours)
{
    TrayToolTip tip;
    if (has_text(place))
        tip.title = place;
    // A null temperature stands for no values at all and drops the conditions, the feels-like line
    // and the wind with it; alert, next hours and status still appear.
    if (temperature != nullptr) {
        std::string values = temperature;
        if (has_text(conditions))
            values += std::string(", ") + conditions;
        // Without a place the dash is left out too, and the title is just "9 °C, Light rain".
        tip.title += tip.title.empty() ? values : " \xE2\x80\x94 " + values;
    }
    if (has_text(alert))
        add_line(&tip.text, alert);
    // TRANSLATORS: a line of the tray tooltip; %s is a temperature ("6 °C").
    if (temperature != nullptr && has_text(feelsLike))
        add_line(&tip.text, format_text(_("Feels like %s"), feelsLike));
    if (temperature != nullptr && has_text(wind))
        add_line(&tip.text, format_text(_(kWindLineFormat), wind));
    if (has_text(nextHours))
        add_line(&tip.text, nextHours);
    if (has_text(status))
        add_line(&tip.text, status);
    return tip;
}

void add_tray_places(TrayToolTip* tip, const std::vector<TrayPlace>& others)
{
    for (const TrayPlace& place : others) {
        const char* temperature = !place.temperature.empty() ? place.temperature.c_str() : _("?");
        // Room for one line: snprintf cuts a longer one to 255 bytes and still terminates it.
        char line[256];
        (void)snprintf(line, sizeof(line), _("%s \xE2\x80\x94 %s"), place.name.c_str(),
                       temperature);
        add_line(&tip->text, line);
    }
}
