// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion point: the named factors, the Beaufort scale at the edges
// of its forces, the rounding of the rows, and the classic conversions of
// a quantity that follows the metric switch.

#include <cmath>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/Units.h"

TEST(Units, BeaufortForcesChangeAtTheWmoEdgesInKnots)
{
    const struct {
        double knots;
        int32 force;
    } cases[] = {
        {0, 0},   {0.49, 0}, {0.5, 1},   {1, 1},     {3, 1},   {3.49, 1}, {4, 2},   {6, 2},
        {7, 3},   {10, 3},   {11, 4},    {16, 4},    {17, 5},  {21, 5},   {22, 6},  {27, 6},
        {28, 7},  {33, 7},   {34, 8},    {40, 8},    {41, 9},  {47, 9},   {48, 10}, {55, 10},
        {56, 11}, {63, 11},  {63.4, 11}, {63.5, 12}, {64, 12}, {200, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(beaufort_force(c.knots), c.force) << c.knots << " knots";
        EXPECT_EQ(wind_in(c.knots, WindUnit::Beaufort), c.force) << c.knots << " knots";
    }
}

TEST(Units, NamedFactors)
{
    EXPECT_DOUBLE_EQ(wind_in(10, WindUnit::KilometresPerHour), 18.52);
    EXPECT_DOUBLE_EQ(wind_in(10, WindUnit::MetresPerSecond), 5.14444);
    EXPECT_DOUBLE_EQ(wind_in(10, WindUnit::MilesPerHour), 11.50779);
    EXPECT_DOUBLE_EQ(wind_in(10, WindUnit::Knots), 10);
    EXPECT_DOUBLE_EQ(pressure_in(1000, PressureGroup::Hectopascals, PressureUnit::Hectopascals),
                     1000);
    EXPECT_DOUBLE_EQ(
        pressure_in(1000, PressureGroup::Hectopascals, PressureUnit::MillimetresOfMercury),
        750.062);
    EXPECT_DOUBLE_EQ(pressure_in(1000, PressureGroup::Hectopascals, PressureUnit::InchesOfMercury),
                     29.53);
    EXPECT_DOUBLE_EQ(pressure_in(29.53, PressureGroup::InchesOfMercury, PressureUnit::Hectopascals),
                     1000);
    EXPECT_DOUBLE_EQ(
        pressure_in(30, PressureGroup::InchesOfMercury, PressureUnit::MillimetresOfMercury), 762);
    // The three pressure factors agree: an inch of mercury is 25.4 mm by
    // either road.
    EXPECT_NEAR(kMillimetresOfMercuryPerHectopascal / kInchesOfMercuryPerHectopascal,
                kMillimetresPerInch, 1e-12);
    EXPECT_DOUBLE_EQ(distance_in(10, DistanceUnit::Kilometres), 16.09344);
    EXPECT_DOUBLE_EQ(precipitation_in(25.4, PrecipUnit::Inches), 1);
    EXPECT_DOUBLE_EQ(precipitation_in(3, PrecipUnit::Millimetres), 3);
    EXPECT_DOUBLE_EQ(temperature_in(-40, TempUnit::Fahrenheit), -40);
    EXPECT_DOUBLE_EQ(temperature_in(21.5, TempUnit::Celsius), 21.5);
}

// Whole numbers as the rows round them: Fahrenheit and km/h truncated as
// they always were, m/s and mph to the nearest.
TEST(Units, WholeNumbersOfTheRows)
{
    EXPECT_EQ(whole_degrees(-12, TempUnit::Fahrenheit), 11); // -21.6 truncated, + 32
    EXPECT_EQ(whole_degrees(28, TempUnit::Fahrenheit), 82);
    EXPECT_EQ(whole_degrees(-12, TempUnit::Celsius), -12);
    WUnits units = preset_units(true);
    const struct {
        WindUnit unit;
        int32 knots;
        int32 shown;
    } cases[] = {
        {WindUnit::KilometresPerHour, 15, 27}, // 27.78
        {WindUnit::MetresPerSecond, 17, 9},    // 8.75
        {WindUnit::MetresPerSecond, 10, 5},    // 5.14
        {WindUnit::MilesPerHour, 10, 12},      // 11.51
        {WindUnit::Knots, 17, 17},
        {WindUnit::Beaufort, 17, 5},
    };
    for (const auto& c : cases) {
        units.wind = c.unit;
        EXPECT_EQ(whole_wind(c.knots, units), c.shown) << int(c.unit) << " " << c.knots;
    }
}

// A speed reported in metres per second (whole knots after decoding) reads
// back as reported.
TEST(Units, MetresPerSecondReadBackAsReported)
{
    WUnits units = preset_units(true);
    units.wind = WindUnit::MetresPerSecond;
    for (int32 mps = 0; mps <= 150; mps++) {
        int32 knots = static_cast<int32>(mps * kKnotsPerMetreSecond + 0.5);
        EXPECT_EQ(whole_wind(knots, units), mps) << mps << " m/s";
    }
}

// Below 250 knots (any wind on record), km/h by the named factor and by
// the switch's factor are the same whole number; from there they may
// differ, so a quantity that follows the switch keeps the switch's.
TEST(Units, KilometresPerHourOfBothFactors)
{
    WUnits named = preset_units(true);
    WUnits classic = classic_units(true);
    for (int32 knots = 0; knots < 250; knots++)
        EXPECT_EQ(whole_wind(knots, named), whole_wind(knots, classic)) << knots;
    EXPECT_EQ(whole_wind(250, classic), static_cast<int32>(250 * 1.851965));
    EXPECT_EQ(whole_wind(250, named), static_cast<int32>(250 * 1.852));
}

// A hectopascal group shown by the switch is read as inches by its own
// factor first; named units convert it exactly.
TEST(Units, PressureOfTheSwitchAndOfNamedUnits)
{
    WUnits metric = classic_units(true);
    WUnits imperial = classic_units(false);
    EXPECT_DOUBLE_EQ(shown_pressure(1013, PressureGroup::Hectopascals, imperial),
                     1013 * 0.02963742);
    EXPECT_DOUBLE_EQ(shown_pressure(1013, PressureGroup::Hectopascals, metric),
                     1013 * 0.02963742 * 25.4);
    EXPECT_DOUBLE_EQ(shown_pressure(30.02, PressureGroup::InchesOfMercury, metric), 30.02 * 25.4);
    EXPECT_DOUBLE_EQ(shown_pressure(30.02, PressureGroup::InchesOfMercury, imperial), 30.02);
    WUnits named = preset_units(true);
    EXPECT_DOUBLE_EQ(shown_pressure(1013, PressureGroup::Hectopascals, named), 1013);
    named.pressure = PressureUnit::MillimetresOfMercury;
    EXPECT_DOUBLE_EQ(shown_pressure(1013, PressureGroup::Hectopascals, named), 1013 * 0.750062);
}

TEST(Units, SettingsFollowTheSwitchUntilOneIsNamed)
{
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    for (bool metric : {true, false}) {
        prefs.opMetric = metric;
        WUnits units = units_of(&prefs);
        WUnits classic = classic_units(metric);
        EXPECT_EQ(units.temp, classic.temp);
        EXPECT_EQ(units.wind, classic.wind);
        EXPECT_EQ(units.pressure, classic.pressure);
        EXPECT_EQ(units.distance, classic.distance);
        EXPECT_EQ(units.precip, classic.precip);
        EXPECT_TRUE(units.classicWind);
        EXPECT_TRUE(units.classicPressure);
    }
    prefs.opWindUnit = int32(WindUnit::Knots);
    prefs.opPressureUnit = int32(PressureUnit::Hectopascals);
    prefs.opTempUnit = int32(TempUnit::Celsius);
    WUnits units = units_of(&prefs); // imperial otherwise
    EXPECT_EQ(units.wind, WindUnit::Knots);
    EXPECT_FALSE(units.classicWind);
    EXPECT_EQ(units.pressure, PressureUnit::Hectopascals);
    EXPECT_FALSE(units.classicPressure);
    EXPECT_EQ(units.temp, TempUnit::Celsius);
    EXPECT_EQ(units.distance, DistanceUnit::Miles);
    // A value edited in by hand that names no unit follows the switch.
    prefs.opWindUnit = 99;
    prefs.opTempUnit = -1;
    units = units_of(&prefs);
    EXPECT_EQ(units.wind, WindUnit::Knots);
    EXPECT_TRUE(units.classicWind);
    EXPECT_EQ(units.temp, TempUnit::Fahrenheit);
    EXPECT_EQ(units_of(nullptr).wind, WindUnit::KilometresPerHour);
}
