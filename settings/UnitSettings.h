// SPDX-License-Identifier: GPL-3.0-or-later
// The unit settings: one per quantity, each stored as a 32-bit integer
// ('LONG') attribute. 0, the default, follows opMetric, so a settings file
// written before these settings existed shows exactly what it showed
// before; the other values name one unit. weather/Units.h converts.
#pragma once

#include "support/SupportDefs.h"

enum class TempUnit : int32 { FromMetric = 0, Celsius, Fahrenheit, Count };
enum class WindUnit : int32 {
    FromMetric = 0,
    KilometresPerHour,
    MetresPerSecond,
    Knots,
    MilesPerHour,
    Beaufort,
    Count
};
enum class PressureUnit : int32 {
    FromMetric = 0,
    Hectopascals,
    MillimetresOfMercury,
    InchesOfMercury,
    Count
};
enum class DistanceUnit : int32 { FromMetric = 0, Kilometres, Miles, Count };
enum class PrecipUnit : int32 { FromMetric = 0, Millimetres, Inches, Count };

// True when `stored` is a value of the enum (FromMetric included).
template <typename Unit>
constexpr bool is_unit_setting(int32 stored)
{
    return stored >= 0 && stored < int32(Unit::Count);
}
