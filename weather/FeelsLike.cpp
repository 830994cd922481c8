// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/FeelsLike.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "weather/UnitTexts.h"
#include "weather/WWeather.h"

namespace
{

// Picks the wind chill or heat index formula by temperature and turns the result into display
// text. Callers pass a negative wind or humidity for a missing value, and feels_like_text converts
// the record's Celsius and knots before the choice and converts back only for display.
constexpr double kMphPerKnot = 1.150779;
const char kDegree[] = "\xC2\xB0"; // the degree sign in UTF-8

double rothfusz(double t, double rh)
{
    return -42.379 + 2.04901523 * t + 10.14333127 * rh - 0.22475541 * t * rh - 0.00683783 * t * t -
           0.05481717 * rh * rh + 0.00122874 * t * t * rh + 0.00085282 * t * rh * rh -
           0.00000199 * t * t * rh * rh;
}

} // namespace

double wind_chill_f(double tempF, double windMph)
{
    double v = std::pow(windMph, 0.16);
    return 35.74 + 0.6215 * tempF - 35.75 * v + 0.4275 * tempF * v;
}

double heat_index_f(double t, double rh)
{
    double simple = 0.5 * (t + 61.0 + (t - 68.0) * 1.2 + rh * 0.094);
    // At 80 °F and 40 % the simple estimate is 79.58; averaged with 80 it gives 79.79, so 79.58 is
    // returned without the regression.
    if ((simple + t) / 2 < 80.0)
        return simple;
    double index = rothfusz(t, rh);
    // The temperature bounds also keep the root real: at 112 °F, 17 - |112 - 95| is exactly 0.
    if (rh < 13 && t >= 80 && t <= 112)
        index -= (13 - rh) / 4 * std::sqrt((17 - std::fabs(t - 95)) / 17);
    else if (rh > 85 && t >= 80 && t <= 87)
        index += (rh - 85) / 10 * ((87 - t) / 5);
    return index;
}

ApparentTemperature apparent_temperature(double tempF, double windMph, double humidityPercent)
{
    if (tempF <= kWindChillMaxTemp) {
        // Wind is tested only in this branch, so warmer air never becomes Unknown for lack of it.
        if (windMph < 0)
            return {FeelsLikeKind::Unknown, tempF};
        if (windMph > kWindChillMinWind)
            return {FeelsLikeKind::Apparent, wind_chill_f(tempF, windMph)};
    } else if (tempF >= kHeatIndexMinTemp) {
        if (humidityPercent < 0)
            return {FeelsLikeKind::Unknown, tempF};
        return {FeelsLikeKind::Apparent, heat_index_f(tempF, std::min(humidityPercent, 100.0))};
    }
    return {FeelsLikeKind::AsItIs, tempF};
}

double feels_like_f(double tempF, double windMph, double humidityPercent)
{
    ApparentTemperature feels =
        apparent_temperature(tempF, std::max(windMph, 0.0), humidityPercent);
    // Unknown falls back to the plain temperature here.
    return feels.kind == FeelsLikeKind::Apparent ? feels.tempF : tempF;
}

bool feels_like_text(const WWeather& weather, char* text, size_t size)
{
    if (size > 0)
        text[0] = '\0';
    if (size == 0 || weather.updating || weather.temp == kBlankValue ||
        weather.tempCelsius == kBlankValue)
        return false;
    double humidity = weather.hum != kBlankValue && weather.hum >= 0 ? weather.hum : -1.0;
    double wind = weather.windKnots == kBlankValue ? -1.0 : weather.windKnots * kMphPerKnot;
    ApparentTemperature feels =
        apparent_temperature(weather.tempCelsius * 9.0 / 5 + 32, wind, humidity);
    switch (feels.kind) {
    case FeelsLikeKind::AsItIs:
        return false;
    case FeelsLikeKind::Unknown:
        (void)snprintf(text, size, "?");
        return true;
    case FeelsLikeKind::Apparent:
        break;
    }
    TempUnit unit = weather.Units().temp;
    bool metric = unit == TempUnit::Celsius;
    double shown = metric ? (feels.tempF - 32) * 5 / 9 : feels.tempF;
    // lround has no defined result for NaN or infinity, so this test must come first.
    if (!std::isfinite(shown))
        return false;
    long rounded = std::lround(shown);
    // Both sides are whole degrees in the display unit. For 10 °C and 10 knots, the 45.6 °F wind
    // chill is 7.5 °C, rounds to 8 and is shown.
    if (rounded == weather.temp)
        return false;
    (void)snprintf(text, size, "%ld %s%s", rounded, kDegree, kTempUnitWords[int(unit)]);
    return true;
}
