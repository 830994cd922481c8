// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WForecastText.h"

#include "desktop/WAlertsText.h"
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
        text += std::string("\nIssued ") + heading.issued;
    if (heading.expires != 0 && now >= heading.expires)
        text += "\nExpired " + local_time(heading.expires) +
                ": out of date, no newer forecast has come yet.";
    return text + "\n\n" + heading.body;
}
