// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WForecastText.h"

#include "desktop/WAlertsText.h"
#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "weather/ForecastHeading.h"
#include "weather/WWeather.h"

std::string forecast_tab_text(const WWeather& weather)
{
    char note[kStatusLineSize];
    if (weather.GetForecastNote(note, sizeof(note)))
        return note;
    const char* forecast = weather.GetForeStr();
    time_t now = time_t(weather.Clock()->Now().wall / kSecond);
    ForecastHeading heading;
    // Whatever is not a zone's product (the not-available message) shows as
    // it is.
    if (!read_forecast_heading(forecast, now, &heading))
        return forecast;
    std::string text = heading.names;
    if (heading.including[0] != '\0')
        text += std::string("\n") + heading.including;
    if (heading.issued[0] != '\0')
        // TRANSLATORS: %s is when the forecast was written, as the service
        // gives it ("1:45 PM PST Mon Dec 22 2025").
        text += "\n" + format_text(_("Issued %s"), heading.issued);
    if (heading.expires != 0 && now >= heading.expires)
        // TRANSLATORS: %s is a day and time ("Mon 22 Dec, 4:00 am").
        text += "\n" + format_text(_("Expired %s: out of date, no newer forecast has come yet."),
                                   local_time(heading.expires).c_str());
    return text + "\n\n" + heading.body;
}
