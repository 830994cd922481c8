// SPDX-License-Identifier: GPL-3.0-or-later
// The outlook's values as display texts: converted from the outlook's
// fixed units (degrees Celsius, knots, millimetres) into metric or
// imperial units as the rest of the display shows them, and its times on
// the place's own clock.
//
// Plain functions: each writes into text[0, size), always terminated, and
// returns `text`. "?" stands for a value the answer did not give.
#pragma once

#include <cstddef>
#include <ctime>

#include "locale/DisplayTime.h"
#include "support/SupportDefs.h"
#include "weather/WOutlook.h"

enum class OutlookUnits { Metric, Imperial };

// Degrees in the display's unit (Celsius, or Fahrenheit), unrounded.
double outlook_degrees(double celsius, OutlookUnits units);
// Precipitation in the display's unit (mm, or inches).
double outlook_amount(double millimetres, OutlookUnits units);

// "12 °C", "54 °F".
const char* outlook_temp_str(double celsius, OutlookUnits units, char* text, size_t size);
// "19 kph", "10 knots": the units of the report's wind.
const char* outlook_wind_str(double knots, OutlookUnits units, char* text, size_t size);
// "1.2 mm", "0.05 in"; "0 mm" for none.
const char* outlook_amount_str(double millimetres, OutlookUnits units, char* text, size_t size);
// "80 %".
const char* outlook_chance_str(double percent, char* text, size_t size);

// The time on the place's clock (`utcOffset` seconds from UTC), in the
// user's form (locale/DisplayTime.h): "3 pm" (Hour) or "7:58 am" (Minute)
// in the C locale, "15:00" or "07:58" in de_DE.
const char* outlook_clock_str(time_t when, int32 utcOffset, ClockForm form, char* text,
                              size_t size);
// "Tue 22": the day's weekday and date, in the user's names ("Di 22").
const char* outlook_day_str(const WOutlookDay& day, char* text, size_t size);

// The next hours from `now` in one line, for the tray's tooltip: "Rain
// from 3 pm, 80 %", "Snow now, 60 %", or "Dry for the next 12 hours".
// False (text empty) when the outlook holds no hour at `now`.
bool outlook_next_hours(const WOutlook& outlook, time_t now, char* text, size_t size);
