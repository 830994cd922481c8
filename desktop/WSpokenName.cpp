// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WSpokenName.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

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

} // namespace

std::string condition_in_sentence(std::string text)
{
    // TRANSLATORS: not shown. "1" when a weather condition such as "Light
    // rain" takes a lower-case first letter in the middle of a sentence, as
    // in the screen reader's "Nimbolo, 9 °C, light rain"; "0" when it keeps
    // its capital (German nouns).
    if (text.empty() || strcmp(C_("lower-case the condition in a sentence", "1"), "1") != 0)
        return text;
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) {
        text[0] = char(tolower(first));
        return text;
    }
    // A letter beyond ASCII ("Éclaircies"), by the process's UTF-8 case rules.
    mbstate_t state{};
    wchar_t wide;
    size_t length = mbrtowc(&wide, text.data(), text.size(), &state);
    if (length == 0 || length > text.size())
        return text;
    char lower[MB_LEN_MAX];
    mbstate_t out{};
    size_t written = wcrtomb(lower, wchar_t(towlower(wint_t(wide))), &out);
    if (written == size_t(-1))
        return text;
    return text.replace(0, length, lower, written);
}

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
            name.window += ", " + condition_in_sentence(name.picture);
    }
    if (says_something(place))
        name.window += ", " + place;
    return name;
}
