// SPDX-License-Identifier: GPL-3.0-or-later
// The display strings of the weather record, as the information window
// shows them.

#include <cstdio>
#include <cstring>

#include "locale/Translate.h"
#include "settings/WPrefs.h"
#include "weather/PhraseTables.h"
#include "weather/UnitTexts.h"
#include "weather/WWeather.h"

// Turns the weather record's fields into display text. The getters for measured values return a
// blank while an update is under way, then a fallback for missing or out-of-range values, then the
// real text. Formatted numbers share _buf, one buffer per thread, so such a pointer keeps its text
// only until the next formatted value on the same thread. Table phrases, time, forecast and place
// are returned directly and leave _buf alone. No getter takes the record's lock itself.
thread_local char WWeather::_buf[kDisplayBufferSize];

namespace
{

const char kUpdating[] = " ";
const char kNoValue[] = "?";
const char kDegree[] = "\xC2\xB0"; // the degree sign in UTF-8
// The index of "Variable" in winddir_str.
constexpr int32 kWindDirVariable = 1;

} // namespace

bool WWeather::IsMetric() const
{
    // Metric when there are no preferences. The answer only picks the unit label here; the stored
    // numbers are printed unconverted.
    return prefs == nullptr || prefs->opMetric;
}

WUnits WWeather::Units() const
{
    return units_of(prefs);
}

// "%i °C" or "%i °F"; "?" for the blank value.
const char* WWeather::FormatDegrees(int32 value) const
{
    if (value == kBlankValue)
        return kNoValue;
    (void)snprintf(_buf, sizeof(_buf), "%i %s%s", value, kDegree,
                   kTempUnitWords[int(Units().temp)]);
    return _buf;
}

// "%0.1f" and the unit's word; "?" for the blank value.
const char* WWeather::FormatTenths(double value, const char* unit) const
{
    if (value == kBlankReal)
        return kNoValue;
    (void)snprintf(_buf, sizeof(_buf), "%s %s", display_decimal(value, 1).c_str(), unit);
    return _buf;
}

const char* WWeather::GetTempStr() const
{
    return updating ? kUpdating : FormatDegrees(temp);
}

const char* WWeather::GetDewStr() const
{
    return updating ? kUpdating : FormatDegrees(dew);
}

// Without any decoded value the record knows nothing, not even that the
// sky held nothing or that no weather was reported: "?" like every other
// value. Once a report gave values, code 0 means that it named none.
const char* WWeather::GetSkyStr() const
{
    if (updating)
        return kUpdating;
    if (!HasObservation())
        return kNoValue;
    if (sky < 0 || sky >= kSkyCount)
        return _(sky_str[0]);
    return _(sky_str[sky]);
}

const char* WWeather::GetCondStr() const
{
    if (updating)
        return kUpdating;
    if (!HasObservation())
        return kNoValue;
    if (cond < 0 || cond >= kCondCount || condQual < 0 || condQual >= kCondQualCount)
        return _(cond_str[0]);
    return _(cond_str[cond * kCondQualCount + condQual]);
}

const char* WWeather::GetWindStr() const
{
    return FormatWind(WindText::Row);
}

const char* WWeather::GetWindLineStr() const
{
    return FormatWind(WindText::Line);
}

// The row: "25 kph South, gusts 40", "Beaufort 5 South", "4 knots
// Variable". The line adds how the direction varies: "4 knots, variable,
// gusts 11", "25 kph South, gusts 40, from 240° to 300°".
const char* WWeather::FormatWind(WindText text) const
{
    if (updating)
        return kUpdating;
    // Calm is a report of no wind; a wind that was not reported, or not
    // measured, is not known.
    if (windSpeed == 0)
        return _("Calm");
    if (windSpeed == kBlankValue || windSpeed < 0 || windDir <= 0 || windDir >= kWindDirCount)
        return kNoValue;
    WindUnit unit = Units().wind;
    const char* word = _(kWindUnitWords[int(unit)]);
    // Force 12 has no upper edge: "more than" says nothing of a force.
    bool beaufort = unit == WindUnit::Beaufort;
    bool variable = text == WindText::Line && windDir == kWindDirVariable;
    const char* direction = variable ? _(kWindVariable) : _(winddir_str[windDir]);
    int length;
    if (beaufort && variable)
        // TRANSLATORS: the wind as a Beaufort force whose direction varies:
        // "Beaufort 5, variable" (unit, force, direction).
        length = snprintf(_buf, sizeof(_buf), _("%s %i, %s"), word, windSpeed, direction);
    else if (beaufort)
        // TRANSLATORS: the wind as a Beaufort force: "Beaufort 5 South"
        // (unit, force, direction).
        length = snprintf(_buf, sizeof(_buf), _("%s %i %s"), word, windSpeed, direction);
    else if (variable)
        // TRANSLATORS: a wind whose direction varies: "4 knots, variable";
        // the first %s is "more than " or empty, then speed, unit, direction.
        length = snprintf(_buf, sizeof(_buf), _("%s%i %s, %s"), windAbove ? _(kMoreThan) : "",
                          windSpeed, word, direction);
    else
        // TRANSLATORS: the wind row: "25 kph South"; the first %s is "more
        // than " or empty, then speed, unit, direction.
        length = snprintf(_buf, sizeof(_buf), _("%s%i %s %s"), windAbove ? _(kMoreThan) : "",
                          windSpeed, word, direction);
    auto append = [&length](const char* format, auto... values) {
        if (length < 0 || size_t(length) >= sizeof(_buf))
            return;
        int more = snprintf(_buf + length, sizeof(_buf) - size_t(length), format, values...);
        length = more < 0 ? -1 : length + more;
    };
    if (windGust != kBlankValue && windGust > 0)
        append(_(kGustsFormat), gustAbove && !beaufort ? _(kMoreThan) : "", windGust);
    if (text == WindText::Line && windFrom != kBlankValue && windTo != kBlankValue) {
        append("%s", ", ");
        append(_(kWindVaryingFormat), windFrom, windTo);
    }
    return _buf;
}

const char* WWeather::GetWindVaryingStr() const
{
    if (updating)
        return kUpdating;
    if (windSpeed == kBlankValue || windSpeed <= 0 || windDir <= 0)
        return "";
    if (windFrom != kBlankValue && windTo != kBlankValue) {
        (void)snprintf(_buf, sizeof(_buf), _(kWindVaryingFormat), windFrom, windTo);
        return _buf;
    }
    return windDir == kWindDirVariable ? _(kWindVariable) : "";
}

const char* WWeather::GetVisStr() const
{
    return updating ? kUpdating : FormatTenths(vis, _(kDistanceUnitWords[int(Units().distance)]));
}

const char* WWeather::GetPresStr() const
{
    return updating ? kUpdating : FormatTenths(pres, _(kPressureUnitWords[int(Units().pressure)]));
}

const char* WWeather::GetHumStr() const
{
    if (updating)
        return kUpdating;
    if (hum == kBlankValue)
        return kNoValue;
    (void)snprintf(_buf, sizeof(_buf), "%i%%", hum);
    return _buf;
}

const char* WWeather::GetTimeStr() const
{
    if (updating)
        return kUpdating;
    return timeStr;
}

const char* WWeather::GetForeStr() const
{
    if (!fore)
        return "";
    if (strcmp(fore.get(), kForecastNotAvailable) == 0)
        return _(kForecastNotAvailable);
    return fore.get();
}

const char* WWeather::GetLocStr() const
{
    if (place.code[0] != '\0')
        return place.name;
    return prefs != nullptr ? prefs->opLocName : "";
}
