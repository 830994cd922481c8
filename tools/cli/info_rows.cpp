/*
 * Prints a weather record as labelled lines by walking a table of labels and getters, with an
 * optional line after the temperature. The record is read anew for each row, so the lock must stay
 * held throughout for the rows to belong to one report.
 */
#include "info_rows.h"

#include <cstdio>

#include "weather/FeelsLike.h"
#include "weather/WWeather.h"

void print_info_rows(const WWeather& weather)
{
    struct Row {
        const char* label;
        const char* (WWeather::*get)() const;
    };
    // The table's order is the output order. A new getter must be const and return a C string to
    // fit.
    static const Row kRows[] = {
        {"Location:", &WWeather::GetLocStr},     {"METAR Time:", &WWeather::GetTimeStr},
        {"Temperature:", &WWeather::GetTempStr}, {"Dew:", &WWeather::GetDewStr},
        {"Sky:", &WWeather::GetSkyStr},          {"Conditions:", &WWeather::GetCondStr},
        {"Wind:", &WWeather::GetWindStr},        {"Visibility:", &WWeather::GetVisStr},
        {"Pressure:", &WWeather::GetPresStr},    {"Humidity:", &WWeather::GetHumStr},
    };
    for (const Row& row : kRows) {
        (void)printf("%s %s\n", row.label, (weather.*row.get)());
        // As in the information window: under the temperature, only when
        // the air feels otherwise.
        char feels[32];
        // The row is recognised by its getter, so its label can change freely; feels is printed
        // only after feels_like_text has returned true.
        if (row.get == &WWeather::GetTempStr && feels_like_text(weather, feels, sizeof(feels)))
            (void)printf("Feels Like: %s\n", feels);
    }
}
