// SPDX-License-Identifier: GPL-3.0-or-later
#include "info_rows.h"

#include <cstdio>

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
        {"Location:", &WWeather::GetLocStr},     {"METAR Time:", &WWeather::GetTimeStr},
        {"Temperature:", &WWeather::GetTempStr}, {"Dew:", &WWeather::GetDewStr},
        {"Sky:", &WWeather::GetSkyStr},          {"Conditions:", &WWeather::GetCondStr},
        {"Wind:", &WWeather::GetWindStr},        {"Visibility:", &WWeather::GetVisStr},
        {"Pressure:", &WWeather::GetPresStr},    {"Humidity:", &WWeather::GetHumStr},
    };
    for (const Row& row : kRows) {
        // The place's name is a stored setting and may hold anything.
        (void)printf("%s ", row.label);
        put_text(stdout, (weather.*row.get)(), TerminalLines::Escape);
        (void)printf("\n");
        // As in the information window: under the temperature, only when
        // the air feels otherwise.
        char feels[32];
        if (row.get == &WWeather::GetTempStr && feels_like_text(weather, feels, sizeof(feels)))
            (void)printf("Feels Like: %s\n", feels);
        // Under the wind, how its direction varies, when it does.
        if (row.get == &WWeather::GetWindStr) {
            const char* varying = weather.GetWindVaryingStr();
            if (varying[0] != '\0' && varying[0] != ' ')
                (void)printf("%s %s\n", kWindDirectionLabel, varying);
        }
    }
}
