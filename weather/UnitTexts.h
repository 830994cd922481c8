// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the unit choices that a user reads: the unit words of the
// rows, the names in the preferences window's menus, the gusts and the
// varying direction. Indexed by the unit's value (UnitSettings.h); index 0,
// FromMetric, names no unit and is empty. The texts are marked for the
// catalogue and looked up with _() where they are shown.
#pragma once

#include <iterator>

#include "locale/Translate.h"
#include "settings/UnitSettings.h"

// "°C": the degree sign in UTF-8 before the letter (the same in every
// language, so not in the catalogue).
inline constexpr const char* kTempUnitWords[] = {"", "C", "F"};
inline constexpr const char* kTempUnitNames[] = {"",
                                                 "\xC2\xB0"
                                                 "C",
                                                 "\xC2\xB0"
                                                 "F"};
// TRANSLATORS: the wind's unit after the speed in the wind row ("25 kph South").
inline constexpr const char* kWindUnitWords[] = {"",          N_("kph"), N_("m/s"),
                                                 N_("knots"), N_("mph"), N_("Beaufort")};
// TRANSLATORS: the wind's units in the preferences window's menu.
inline constexpr const char* kWindUnitNames[] = {"",          N_("km/h"), N_("m/s"),
                                                 N_("knots"), N_("mph"),  N_("Beaufort")};
// TRANSLATORS: pressure units, after the value ("1013.2 hPa") and in a menu.
inline constexpr const char* kPressureUnitWords[] = {"", N_("hPa"), N_("mmHg"), N_("inHg")};
// TRANSLATORS: the visibility's unit after the value ("10.0 kilometers").
inline constexpr const char* kDistanceUnitWords[] = {"", N_("kilometers"), N_("miles")};
// TRANSLATORS: the visibility's units in the preferences window's menu.
inline constexpr const char* kDistanceUnitNames[] = {"", N_("km"), N_("miles")};
// TRANSLATORS: precipitation units, after the value and in a menu.
inline constexpr const char* kPrecipUnitWords[] = {"", N_("mm"), N_("inches")};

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
// TRANSLATORS: before a speed given as the least it was ("more than 99 kph").
inline constexpr char kMoreThan[] = N_("more than ");
// TRANSLATORS: appended to the wind row: %s is "more than " or empty, %i
// the gusts' speed in the row's unit ("25 kph South, gusts 40").
inline constexpr char kGustsFormat[] = N_(", gusts %s%i");
// The direction that varies: VRB, and a range of directions (240V300).
// TRANSLATORS: a wind whose direction varies (VRB).
inline constexpr char kWindVariable[] = N_("variable");
// TRANSLATORS: the directions a wind varies between, in degrees ("from 240° to 300°").
inline constexpr char kWindVaryingFormat[] = N_("from %i\xC2\xB0 to %i\xC2\xB0");
// The tray tooltip's wind line and nimbolo-cli's line under "Wind:".
// TRANSLATORS: the tooltip's wind line; %s is the wind ("Wind 25 kph South").
inline constexpr char kWindLineFormat[] = N_("Wind %s");
inline constexpr char kWindDirectionLabel[] = N_("Wind Direction:");

// The preferences window's Units section.
inline constexpr char kUnitsLabel[] = N_("Units:");
// TRANSLATORS: the button that sets every unit to the metric ones.
inline constexpr char kMetricPreset[] = N_("Metric");
// TRANSLATORS: the button that sets every unit to the imperial ones.
inline constexpr char kImperialPreset[] = N_("Imperial");
// TRANSLATORS: the quantities of the preferences window's Units section.
inline constexpr const char* kUnitFieldLabels[] = {N_("Temperature"), N_("Wind"), N_("Pressure"),
                                                   N_("Visibility"), N_("Precipitation")};
