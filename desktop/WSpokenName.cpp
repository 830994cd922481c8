// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WSpokenName.h"

#include <cctype>

#include "locale/Translate.h"
#include "support/WSem.h"
#include "weather/WWeather.h"

namespace
{

// A display string that says something: not empty, not the blank of an
// update under way, not the "?" of a value the report lacked.
bool says_something(const std::string& text)
{
    return text.find_first_not_of(" ") != std::string::npos && text != "?";
}

std::string lower_first(std::string text)
{
    if (!text.empty())
        text[0] = char(tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

WSpokenName spoken_name(WWeather& weather)
{
    std::string temperature, condition, sky, place;
    bool updating;
    {
        WSemHolder hold(weather.sem);
        updating = weather.updating;
        // Each getter's text is taken before the next call reuses the buffer.
        temperature = weather.GetTempStr();
        condition = weather.GetCondStr();
        sky = weather.GetSkyStr();
        place = weather.GetLocStr();
    }
    WSpokenName name;
    name.picture = says_something(condition) ? condition : says_something(sky) ? sky : "";
    name.window = "Nimbolo";
    if (updating) {
        // TRANSLATORS: said by a screen reader after the program's name
        // while the weather is being fetched ("Nimbolo, updating").
        name.window += std::string(", ") + _("updating");
    } else {
        if (says_something(temperature))
            name.window += ", " + temperature;
        if (!name.picture.empty())
            name.window += ", " + lower_first(name.picture);
    }
    if (says_something(place))
        name.window += ", " + place;
    return name;
}
