// SPDX-License-Identifier: GPL-3.0-or-later
#include "info_rows.h"

#include <cstdio>

#include "locale/Translate.h"
#include "output.h"
#include "weather/FeelsLike.h"
#include "weather/UnitTexts.h"
#include "weather/WWeather.h"

void print_info_rows(const WWeather& weather)
{
    struct Row {
        const char* label;
        const char* (WWeather::*get)() const;
    };
    static const Row kRows[] = {
        // TRANSLATORS: the labels of nimbolo-cli's rows of the weather.
        {N_("Location:"), &WWeather::GetLocStr},     {N_("METAR Time:"), &WWeather::GetTimeStr},
        {N_("Temperature:"), &WWeather::GetTempStr}, {N_("Dew:"), &WWeather::GetDewStr},
        {N_("Sky:"), &WWeather::GetSkyStr},          {N_("Conditions:"), &WWeather::GetCondStr},
        {N_("Wind:"), &WWeather::GetWindStr},        {N_("Visibility:"), &WWeather::GetVisStr},
        {N_("Pressure:"), &WWeather::GetPresStr},    {N_("Humidity:"), &WWeather::GetHumStr},
    };
    for (const Row& row : kRows) {
        // The place's name is a stored setting and may hold anything.
        (void)printf("%s ", _(row.label));
        put_text(stdout, (weather.*row.get)(), TerminalLines::Escape);
        (void)printf("\n");
        // As in the information window: under the temperature, only when
        // the air feels otherwise.
        char feels[32];
        if (row.get == &WWeather::GetTempStr && feels_like_text(weather, feels, sizeof(feels)))
            (void)printf("%s %s\n", _("Feels Like:"), feels);
        // Under the wind, how its direction varies, when it does.
        if (row.get == &WWeather::GetWindStr) {
            const char* varying = weather.GetWindVaryingStr();
            if (varying[0] != '\0' && varying[0] != ' ')
                (void)printf("%s %s\n", _(kWindDirectionLabel), varying);
        }
    }
}
