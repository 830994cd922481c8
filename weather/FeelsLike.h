// How warm or cold the air feels: the wind chill of cold, windy air and the
// heat index of hot air, by the formulas of the US National Weather Service,
// and the record's "Feels Like:" text that the information window, the tray
// tooltip and nimbolo-cli show.
//
// The formulas work in degrees Fahrenheit and miles per hour. The record
// keeps whole degrees and a wind speed in the units of its unit system
// (knots or km/h); feels_like_text converts both ways. Pure functions; no
// lock of their own.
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

// The apparent temperature: the wind chill when it applies, else the heat
// index when the temperature is high enough and the humidity known
// (`humidityPercent` < 0 for unknown), else the temperature itself.
[[nodiscard]] double feels_like_f(double tempF, double windMph, double humidityPercent);

// The record's feels-like temperature as the information window shows it
// ("-7 °C", "97 °F"), into `text` (cut to `size`). False, with `text`
// empty, when there is none to show: no temperature, an update under way,
// or a value that rounds to the temperature shown. The caller holds the
// record's lock.
[[nodiscard]] bool feels_like_text(const WWeather& weather, char* text, size_t size);
