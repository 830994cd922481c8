// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/Units.h"

#include <cmath>

#include "settings/WPrefs.h"

namespace
{

// Fahrenheit from Celsius: F = C * 9 / 5 + 32.
constexpr int32 kFahrenheitPerCelsiusNumerator = 9;
constexpr int32 kFahrenheitPerCelsiusDenominator = 5;
constexpr int32 kFahrenheitAtFreezing = 32;

// A value outside the enum (a file edited by hand) counts as FromMetric.
template <typename Unit>
bool follows_metric(int32 stored)
{
    return stored == 0 || !is_unit_setting<Unit>(stored);
}

// A stored value that names a unit wins outright; opMetric decides only when follows_metric() is
// true. The cast to Unit is therefore reached only by values that is_unit_setting() accepts.
template <typename Unit>
Unit stored_or(int32 stored, Unit metric, Unit imperial, bool isMetric)
{
    if (!follows_metric<Unit>(stored))
        return Unit(stored);
    return isMetric ? metric : imperial;
}

// lround takes halves away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives -3.
int32 nearest(double value)
{
    return static_cast<int32>(std::lround(value));
}

} // namespace

WUnits classic_units(bool metric)
{
    // The values stand in the order of the fields of WUnits; the two at the end set classicWind
    // and classicPressure. A field added to the struct must be added at the same place here.
    return WUnits{metric ? TempUnit::Celsius : TempUnit::Fahrenheit,
                  metric ? WindUnit::KilometresPerHour : WindUnit::Knots,
                  metric ? PressureUnit::MillimetresOfMercury : PressureUnit::InchesOfMercury,
                  metric ? DistanceUnit::Kilometres : DistanceUnit::Miles,
                  metric ? PrecipUnit::Millimetres : PrecipUnit::Inches,
                  true,
                  true};
}

WUnits preset_units(bool metric)
{
    // Only what differs from the switch is replaced: imperial wind becomes mph instead of knots,
    // and metric pressure hPa instead of mmHg. With both classic flags cleared, whole_wind() and
    // shown_pressure() use the named factors.
    WUnits units = classic_units(metric);
    units.wind = metric ? WindUnit::KilometresPerHour : WindUnit::MilesPerHour;
    units.pressure = metric ? PressureUnit::Hectopascals : PressureUnit::InchesOfMercury;
    units.classicWind = false;
    units.classicPressure = false;
    return units;
}

WUnits units_of(const WPrefs* prefs)
{
    if (prefs == nullptr)
        return classic_units(true);
    bool metric = prefs->opMetric;
    WUnits units;
    // The metric and imperial fallbacks in these calls repeat the choices of classic_units(); a
    // change to one needs the same change in the other.
    units.temp = stored_or(prefs->opTempUnit, TempUnit::Celsius, TempUnit::Fahrenheit, metric);
    units.wind = stored_or(prefs->opWindUnit, WindUnit::KilometresPerHour, WindUnit::Knots, metric);
    units.pressure = stored_or(prefs->opPressureUnit, PressureUnit::MillimetresOfMercury,
                               PressureUnit::InchesOfMercury, metric);
    units.distance =
        stored_or(prefs->opVisUnit, DistanceUnit::Kilometres, DistanceUnit::Miles, metric);
    units.precip =
        stored_or(prefs->opPrecipUnit, PrecipUnit::Millimetres, PrecipUnit::Inches, metric);
    // The same test as in stored_or(), so a unit taken from the switch and its classic factor go
    // together. A unit named in the settings clears the flag even when it is the one the switch
    // would give.
    units.classicWind = follows_metric<WindUnit>(prefs->opWindUnit);
    units.classicPressure = follows_metric<PressureUnit>(prefs->opPressureUnit);
    return units;
}

double temperature_in(double celsius, TempUnit unit)
{
    return unit == TempUnit::Fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

int32 beaufort_force(double knots)
{
    double whole = std::round(knots);
    int32 force = 0;
    // The force is the number of lower edges reached: 20 knots reaches 1, 4, 7, 11 and 17, so
    // force 5. Rounding comes first, so 3.6 knots counts as 4 and gives force 2. Twelve edges cap
    // the result at 12, and the table must stay ascending only for its reader.
    for (int32 lower : kBeaufortLowerKnots) {
        if (whole >= lower)
            force++;
    }
    return force;
}

double wind_in(double knots, WindUnit unit)
{
    switch (unit) {
    case WindUnit::KilometresPerHour:
        return knots * kKilometresPerHourPerKnot;
    case WindUnit::MetresPerSecond:
        return knots * kMetresPerSecondPerKnot;
    case WindUnit::MilesPerHour:
        return knots * kMilesPerHourPerKnot;
    case WindUnit::Beaufort:
        return beaufort_force(knots);
    case WindUnit::Knots:
    case WindUnit::FromMetric:
    case WindUnit::Count:
        break;
    }
    return knots;
}

double pressure_in(double value, PressureGroup group, PressureUnit unit)
{
    bool inches = group == PressureGroup::InchesOfMercury;
    switch (unit) {
    case PressureUnit::Hectopascals:
        // Dividing undoes the factor that leads from hectopascals to inches: 29.92 inHg gives
        // about 1013.2 hPa.
        return inches ? value / kInchesOfMercuryPerHectopascal : value;
    case PressureUnit::MillimetresOfMercury:
        return inches ? value * kMillimetresPerInch : value * kMillimetresOfMercuryPerHectopascal;
    case PressureUnit::InchesOfMercury:
    case PressureUnit::FromMetric:
    case PressureUnit::Count:
        break;
    }
    // FromMetric and Count end here too and are answered in inches of mercury.
    return inches ? value : value * kInchesOfMercuryPerHectopascal;
}

double distance_in(double miles, DistanceUnit unit)
{
    return unit == DistanceUnit::Kilometres ? miles * kKilometresPerMile : miles;
}

double precipitation_in(double millimetres, PrecipUnit unit)
{
    return unit == PrecipUnit::Inches ? millimetres / kMillimetresPerInch : millimetres;
}

int32 whole_degrees(int32 celsius, TempUnit unit)
{
    if (unit != TempUnit::Fahrenheit)
        return celsius;
    // The product is taken before the division, which drops the fraction towards zero: 3 degrees
    // gives 27 / 5 = 5, so 37, and -1 gives -9 / 5 = -1, so 31 where temperature_in() gives 30.2.
    return celsius * kFahrenheitPerCelsiusNumerator / kFahrenheitPerCelsiusDenominator +
           kFahrenheitAtFreezing;
}

int32 whole_wind(int32 knots, const WUnits& units)
{
    // The cast truncates with either factor, but the factor can still change the row: 250 knots is
    // 463 km/h by the named one and 462 by the classic one.
    if (units.wind == WindUnit::KilometresPerHour)
        return static_cast<int32>(knots * (units.classicWind ? kClassicKilometresPerHourPerKnot
                                                             : kKilometresPerHourPerKnot));
    return nearest(wind_in(knots, units.wind));
}

double shown_pressure(double value, PressureGroup group, const WUnits& units)
{
    if (!units.classicPressure)
        return pressure_in(value, group, units.pressure);
    // The switch read every group as inches first.
    double inches = group == PressureGroup::Hectopascals
                        ? value * kClassicInchesOfMercuryPerHectopascal
                        : value;
    // A classic 1013 hPa becomes about 30.02 inches and then 762.6 mmHg, where pressure_in() gives
    // 759.8. Units other than mmHg are answered in inches.
    return units.pressure == PressureUnit::MillimetresOfMercury ? inches * kMillimetresPerInch
                                                                : inches;
}
