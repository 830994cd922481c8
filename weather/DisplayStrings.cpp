// The display strings of the weather record, as the information window
// shows them.

#include <cstdio>

#include "settings/WPrefs.h"
#include "weather/PhraseTables.h"
#include "weather/WWeather.h"

thread_local char WWeather::_buf[kDisplayBufferSize];

namespace
{

const char kUpdating[] = " ";
const char kNoValue[] = "?";
const char kDegree[] = "\xC2\xB0"; // the degree sign in UTF-8

} // namespace

bool WWeather::IsMetric() const
{
    return prefs == nullptr || prefs->opMetric;
}

// "%i °C" or "%i °F"; "?" for the blank value.
const char* WWeather::FormatDegrees(int32 value) const
{
    if (value == kBlankValue)
        return kNoValue;
    (void)snprintf(_buf, sizeof(_buf), "%i %s%s", value, kDegree, IsMetric() ? "C" : "F");
    return _buf;
}

// "%0.1f" and the unit of the current unit system; "?" for the blank value.
const char* WWeather::FormatTenths(double value, const char* metricUnit,
                                   const char* imperialUnit) const
{
    if (value == kBlankReal)
        return kNoValue;
    (void)snprintf(_buf, sizeof(_buf), "%0.1f %s", value, IsMetric() ? metricUnit : imperialUnit);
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
        return sky_str[0];
    return sky_str[sky];
}

const char* WWeather::GetCondStr() const
{
    if (updating)
        return kUpdating;
    if (!HasObservation())
        return kNoValue;
    if (cond < 0 || cond >= kCondCount || condQual < 0 || condQual >= kCondQualCount)
        return cond_str[0];
    return cond_str[cond * kCondQualCount + condQual];
}

const char* WWeather::GetWindStr() const
{
    if (updating)
        return kUpdating;
    // Calm is a report of no wind; a wind that was not reported, or not
    // measured, is not known.
    if (windSpeed == 0)
        return "Calm";
    if (windSpeed == kBlankValue || windSpeed < 0 || windDir <= 0 || windDir >= kWindDirCount)
        return kNoValue;
    (void)snprintf(_buf, sizeof(_buf), "%s%i %s %s", windAbove ? "more than " : "", windSpeed,
                   IsMetric() ? "kph" : "knots", winddir_str[windDir]);
    return _buf;
}

const char* WWeather::GetVisStr() const
{
    return updating ? kUpdating : FormatTenths(vis, "kilometers", "miles");
}

const char* WWeather::GetPresStr() const
{
    return updating ? kUpdating : FormatTenths(pres, "mmHg", "inHg");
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
    return fore ? fore.get() : "";
}

const char* WWeather::GetLocStr() const
{
    if (place.code[0] != '\0')
        return place.name;
    return prefs != nullptr ? prefs->opLocName : "";
}
