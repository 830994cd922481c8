// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where values change units. The record keeps what the
// report gave (degrees Celsius, knots, statute miles, the pressure in the
// unit of its group); everything shown is converted from those values here,
// by the named factors below. Pure functions, no lock; any thread.
//
// A quantity whose setting follows opMetric (UnitSettings.h) converts as
// the single metric switch always did, so that its rows stay exactly what
// they were: km/h from knots by kClassicKilometresPerHourPerKnot, and a
// hectopascal group read as inches of mercury by
// kClassicInchesOfMercuryPerHectopascal before any further step. A unit
// chosen by name converts by the named factors.
#pragma once

#include "settings/UnitSettings.h"
#include "support/SupportDefs.h"

class WPrefs;

// The named factors.
constexpr double kKilometresPerHourPerKnot = 1.852;
constexpr double kMetresPerSecondPerKnot = 0.514444;
constexpr double kMilesPerHourPerKnot = 1.150779;
constexpr double kMillimetresOfMercuryPerHectopascal = 0.750062;
constexpr double kInchesOfMercuryPerHectopascal = 0.0295300;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kKilometresPerMile = 1.609344;
constexpr double kMetresPerMile = 1609.344;
// Speeds reported in metres per second become knots by this factor.
constexpr double kKnotsPerMetreSecond = 1.943844;
// The factors of the single metric switch.
constexpr double kClassicKilometresPerHourPerKnot = 1.851965;
constexpr double kClassicInchesOfMercuryPerHectopascal = 0.02963742;

// The lower edges of Beaufort forces 1 to 12 in knots (WMO): force 0 is
// below 1 knot, force 12 is 64 knots and more.
constexpr int32 kBeaufortLowerKnots[] = {1, 4, 7, 11, 17, 22, 28, 34, 41, 48, 56, 64};

// The unit in which a report gave its pressure.
enum class PressureGroup { InchesOfMercury, Hectopascals };

// The units of every quantity, none of them FromMetric: what a WPrefs asks
// for, its FromMetric settings resolved by opMetric. `classicWind` and
// `classicPressure` say that the quantity follows opMetric and converts by
// the classic factors.
struct WUnits {
    TempUnit temp;
    WindUnit wind;
    PressureUnit pressure;
    DistanceUnit distance;
    PrecipUnit precip;
    bool classicWind;
    bool classicPressure;
};

// The units of `prefs` (metric for nullptr, as the record's IsMetric).
// Reads the fields without the lock, as the display strings do.
[[nodiscard]] WUnits units_of(const WPrefs* prefs);
// Every quantity following the switch: today's metric or imperial rows.
[[nodiscard]] WUnits classic_units(bool metric);
// The presets of the preferences window, every unit named: metric is
// °C, km/h, hPa, km and mm; imperial °F, mph, inHg, miles and inches.
[[nodiscard]] WUnits preset_units(bool metric);

// Conversions of exact values (for values that are not whole numbers, such
// as a forecast's). Wind speeds are in knots; a Beaufort "speed" is the
// force.
[[nodiscard]] double temperature_in(double celsius, TempUnit unit);
[[nodiscard]] double wind_in(double knots, WindUnit unit);
[[nodiscard]] double pressure_in(double value, PressureGroup group, PressureUnit unit);
[[nodiscard]] double distance_in(double miles, DistanceUnit unit);
[[nodiscard]] double precipitation_in(double millimetres, PrecipUnit unit);
// The force of a wind of `knots`, rounded to the whole knot first (the
// table is in whole knots): 0 to 12.
[[nodiscard]] int32 beaufort_force(double knots);

// The whole numbers of the rows, rounded as the rows always were:
// Fahrenheit as C * 9 / 5 + 32 in integers (truncated), km/h truncated;
// the units the switch never had (m/s, mph) to the nearest, so that a
// speed reported in metres per second reads back as reported.
[[nodiscard]] int32 whole_degrees(int32 celsius, TempUnit unit);
[[nodiscard]] int32 whole_wind(int32 knots, const WUnits& units);
// The pressure shown (rounded to tenths by the row's format).
[[nodiscard]] double shown_pressure(double value, PressureGroup group, const WUnits& units);
