// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the unit choices that a user reads: the unit words of the
// rows, the names in the preferences window's menus, the gusts and the
// varying direction. Indexed by the unit's value (UnitSettings.h); index 0,
// FromMetric, names no unit and is empty.
#pragma once

#include <iterator>

#include "settings/UnitSettings.h"

// "°C": the degree sign in UTF-8 before the letter.
inline constexpr const char* kTempUnitWords[] = {"", "C", "F"};
inline constexpr const char* kTempUnitNames[] = {"",
                                                 "\xC2\xB0"
                                                 "C",
                                                 "\xC2\xB0"
                                                 "F"};
inline constexpr const char* kWindUnitWords[] = {"", "kph", "m/s", "knots", "mph", "Beaufort"};
inline constexpr const char* kWindUnitNames[] = {"", "km/h", "m/s", "knots", "mph", "Beaufort"};
inline constexpr const char* kPressureUnitWords[] = {"", "hPa", "mmHg", "inHg"};
inline constexpr const char* kDistanceUnitWords[] = {"", "kilometers", "miles"};
inline constexpr const char* kDistanceUnitNames[] = {"", "km", "miles"};
inline constexpr const char* kPrecipUnitWords[] = {"", "mm", "inches"};

static_assert(std::size(kTempUnitWords) == size_t(TempUnit::Count));
static_assert(std::size(kTempUnitNames) == size_t(TempUnit::Count));
static_assert(std::size(kWindUnitWords) == size_t(WindUnit::Count));
static_assert(std::size(kWindUnitNames) == size_t(WindUnit::Count));
static_assert(std::size(kPressureUnitWords) == size_t(PressureUnit::Count));
static_assert(std::size(kDistanceUnitWords) == size_t(DistanceUnit::Count));
static_assert(std::size(kDistanceUnitNames) == size_t(DistanceUnit::Count));
static_assert(std::size(kPrecipUnitWords) == size_t(PrecipUnit::Count));

// The wind: "25 kph South", "Beaufort 5 South"; the gusts after it
// (", gusts 40"); a speed given as the least it was ("more than ").
inline constexpr char kMoreThan[] = "more than ";
inline constexpr char kGustsFormat[] = ", gusts %s%i";
// The direction that varies: VRB, and a range of directions (240V300).
inline constexpr char kWindVariable[] = "variable";
inline constexpr char kWindVaryingFormat[] = "from %i\xC2\xB0 to %i\xC2\xB0";
// The tray tooltip's wind line and nimbolo-cli's line under "Wind:".
inline constexpr char kWindLineFormat[] = "Wind %s";
inline constexpr char kWindDirectionLabel[] = "Wind Direction:";

// The preferences window's Units section.
inline constexpr char kUnitsLabel[] = "Units:";
inline constexpr char kMetricPreset[] = "Metric";
inline constexpr char kImperialPreset[] = "Imperial";
inline constexpr const char* kUnitFieldLabels[] = {"Temperature", "Wind", "Pressure", "Visibility",
                                                   "Precipitation"};
