// SPDX-License-Identifier: GPL-3.0-or-later
// How warm or cold the air feels: the wind chill of cold, windy air and the
// heat index of hot air, by the formulas of the US National Weather Service,
// and the record's "Feels Like:" text that the information window, the tray
// tooltip and nimbolo-cli show.
//
// The formulas work in degrees Fahrenheit and miles per hour. The record's
// value is worked out from the temperature and wind as the report gave them
// (degrees Celsius, knots; WWeather::tempCelsius, windKnots), not from the
// rounded values of its unit system, so that both unit systems name the
// same temperature. Pure functions; no lock of their own.
#pragma once

#include <cstddef>

class WWeather;

// Wind chill applies at or below this temperature, with a wind above
// kWindChillMinWind.
constexpr double kWindChillMaxTemp = 50.0;
constexpr double kWindChillMinWind = 3.0;
// The heat index applies at or above this temperature.
constexpr double kHeatIndexMinTemp = 80.0;

// The NWS wind chill (2001): 35.74 + 0.6215 T - 35.75 V^0.16 + 0.4275 T V^0.16.
[[nodiscard]] double wind_chill_f(double tempF, double windMph);
// The NWS heat index: Steadman's simple estimate, and where that averaged
// with the temperature reaches 80 °F, Rothfusz's regression with its two
// adjustments (dry air from 80 to 112 °F, humid air from 80 to 87 °F).
[[nodiscard]] double heat_index_f(double tempF, double humidityPercent);

// How the air feels: as warm as it is (neither formula applies), the
// apparent temperature of a formula, or unknown because the formula that
// would apply lacks its wind or humidity.
enum class FeelsLikeKind { AsItIs, Apparent, Unknown };

struct ApparentTemperature {
    FeelsLikeKind kind;
    double tempF; // the apparent temperature; the temperature itself for AsItIs
};

// The wind chill at or below kWindChillMaxTemp when the wind blows above
// kWindChillMinWind, the heat index at or above kHeatIndexMinTemp; the
// wind (`windMph`) and the humidity (`humidityPercent`) are < 0 when not
// known, which makes the result Unknown only where that formula would
// need them.
[[nodiscard]] ApparentTemperature apparent_temperature(double tempF, double windMph,
                                                       double humidityPercent);

// The apparent temperature with a known wind: the wind chill when it
// applies, else the heat index when the temperature is high enough and the
// humidity known (`humidityPercent` < 0 for unknown), else the temperature
// itself.
[[nodiscard]] double feels_like_f(double tempF, double windMph, double humidityPercent);

// The record's feels-like temperature as the information window shows it
// ("-7 °C", "97 °F"; "?" when it cannot be known), into `text` (cut to
// `size`). False, with `text` empty, when there is none to show: no
// temperature, an update under way, or a value that rounds to the
// temperature shown. The caller holds the record's lock.
[[nodiscard]] bool feels_like_text(const WWeather& weather, char* text, size_t size);
