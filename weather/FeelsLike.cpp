#include "weather/FeelsLike.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "weather/WWeather.h"

namespace
{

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
    if ((simple + t) / 2 < 80.0)
        return simple;
    double index = rothfusz(t, rh);
    if (rh < 13 && t >= 80 && t <= 112)
        index -= (13 - rh) / 4 * std::sqrt((17 - std::fabs(t - 95)) / 17);
    else if (rh > 85 && t >= 80 && t <= 87)
        index += (rh - 85) / 10 * ((87 - t) / 5);
    return index;
}

ApparentTemperature apparent_temperature(double tempF, double windMph, double humidityPercent)
{
    if (tempF <= kWindChillMaxTemp) {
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
    ApparentTemperature feels = apparent_temperature(tempF, std::max(windMph, 0.0), humidityPercent);
    return feels.kind == FeelsLikeKind::Apparent ? feels.tempF : tempF;
}

void store_feels_like(WWeather* w, double tempCelsius, double windKnots)
{
    w->feels = kBlankReal;
    if (w->temp == kBlankValue || std::isnan(tempCelsius))
        return;
    double humidity = w->hum != kBlankValue && w->hum >= 0 ? w->hum : -1.0;
    double wind = windKnots < 0 ? -1.0 : windKnots * kMphPerKnot;
    ApparentTemperature feels = apparent_temperature(tempCelsius * 9 / 5 + 32, wind, humidity);
    switch (feels.kind) {
    case FeelsLikeKind::AsItIs:
        // The temperature as the record shows it, so that the two agree.
        w->feels = w->temp;
        break;
    case FeelsLikeKind::Apparent:
        w->feels = w->IsMetric() ? (feels.tempF - 32) * 5 / 9 : feels.tempF;
        break;
    case FeelsLikeKind::Unknown:
        break;
    }
}

bool feels_like_text(const WWeather& weather, char* text, size_t size)
{
    if (size > 0)
        text[0] = '\0';
    if (size == 0 || weather.updating || weather.temp == kBlankValue)
        return false;
    if (weather.feels == kBlankReal) {
        (void)snprintf(text, size, "?");
        return true;
    }
    if (!std::isfinite(weather.feels))
        return false;
    long shown = std::lround(weather.feels);
    if (shown == weather.temp)
        return false;
    (void)snprintf(text, size, "%ld %s%s", shown, kDegree, weather.IsMetric() ? "C" : "F");
    return true;
}
