/*
 * Works out an apparent temperature and writes it in the record's own units. feels_like_text
 * converts the record's values to Fahrenheit and miles per hour, feels_like_f picks the formula
 * that applies, and the result is converted back and rounded. The formula functions depend on
 * their arguments alone.
 */
#include "weather/FeelsLike.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "weather/WWeather.h"

namespace
{

constexpr double kMphPerKnot = 1.150779;
constexpr double kKphPerMph = 1.609344;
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
    // At 80 °F and 40 % the estimate is 79.58; averaged with 80 it gives 79.79, so the regression
    // is skipped.
    if ((simple + t) / 2 < 80.0)
        return simple;
    double index = rothfusz(t, rh);
    // The upper limit of 112 also keeps the square root's argument from going negative: it is
    // exactly 0 there.
    if (rh < 13 && t >= 80 && t <= 112)
        index -= (13 - rh) / 4 * std::sqrt((17 - std::fabs(t - 95)) / 17);
    else if (rh > 85 && t >= 80 && t <= 87)
        index += (rh - 85) / 10 * ((87 - t) / 5);
    return index;
}

double feels_like_f(double tempF, double windMph, double humidityPercent)
{
    if (tempF <= kWindChillMaxTemp && windMph > kWindChillMinWind)
        return wind_chill_f(tempF, windMph);
    // Between the two temperature limits neither formula applies. Humidity above 100 is capped
    // before it enters the regression.
    if (tempF >= kHeatIndexMinTemp && humidityPercent >= 0)
        return heat_index_f(tempF, std::min(humidityPercent, 100.0));
    return tempF;
}

bool feels_like_text(const WWeather& weather, char* text, size_t size)
{
    // Emptied first, so that every return of false leaves an empty text.
    if (size > 0)
        text[0] = '\0';
    if (size == 0 || weather.updating || weather.temp == kBlankValue)
        return false;
    bool metric = weather.IsMetric();
    double temp = weather.temp;
    double tempF = metric ? temp * 9 / 5 + 32 : temp;
    // No wind group, or calm: no wind to chill.
    double wind = 0;
    if (weather.windDir > 0 && weather.windSpeed != kBlankValue && weather.windSpeed > 0)
        wind = metric ? weather.windSpeed / kKphPerMph : weather.windSpeed * kMphPerKnot;
    double humidity = weather.hum != kBlankValue && weather.hum >= 0 ? weather.hum : -1.0;
    // Example: -5 °C with 20 km/h becomes 23 °F and 12.4 mph, a chill of about 11.2 °F, shown as
    // -12 °C.
    double feelsF = feels_like_f(tempF, wind, humidity);
    double feels = metric ? (feelsF - 32) * 5 / 9 : feelsF;
    long shown = std::lround(feels);
    // Compared after rounding and in the record's unit, so a difference too small to display gives
    // no text. The finite check discards whatever lround made of a NaN or infinity.
    if (!std::isfinite(feels) || shown == weather.temp)
        return false;
    (void)snprintf(text, size, "%ld %s%s", shown, kDegree, metric ? "C" : "F");
    return true;
}
