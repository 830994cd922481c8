// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingValues.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "locale/Translate.h"
#include "settings/UnitSettings.h"
#include "settings/WPrefs.h"

namespace
{

// Decides whether a setting's value is usable and, if not, returns the translated words for what
// is allowed. setting_value_refusal() picks the checks by the setting's kind and then by its name,
// with the small text tests and the unit table behind it. A null result means the value is
// accepted, which is also the answer for a setting without a rule of its own.
bool is_code(const char* text, size_t length)
{
    if (strlen(text) != length)
        return false;
    for (size_t i = 0; i < length; i++) {
        // The cast matters: isalnum() is undefined for a negative char, as bytes above 0x7f can
        // be.
        if (!isalnum(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// `length` dashes: the code of "none".
bool is_none(const char* text, size_t length)
{
    // strspn() counts the leading dashes, so "--A-" gives 2 and fails for length 4.
    return strlen(text) == length && strspn(text, "-") == length;
}

// Looks only at the scheme, in either case; what follows it is not checked.
bool is_web_address(const char* text)
{
    return strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0;
}

// No byte a terminal or a request line would act on.
bool has_control_bytes(const char* text)
{
    for (const char* p = text; *p != '\0'; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Bytes from 0x80 up pass, so UTF-8 names are accepted.
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

// Ties a unit setting's name to its range check and to the description of its values. The
// description is stored untranslated, marked by N_(), and looked up with _() when it is needed, so
// it follows the language in use then.
struct UnitSetting {
    const char* name;
    bool (*valid)(int32);
    const char* values;
};

const UnitSetting kUnitSettings[] = {
    // TRANSLATORS: the values a unit setting takes, in nimbolo-cli's "bad
    // value" message (and the ones after it).
    {"opTempUnit", is_unit_setting<TempUnit>, N_("0 (as opMetric), 1 (Celsius) or 2 (Fahrenheit)")},
    {"opWindUnit", is_unit_setting<WindUnit>,
     N_("0 (as opMetric), 1 (km/h), 2 (m/s), 3 (knots), 4 (mph) or 5 (Beaufort)")},
    {"opPressureUnit", is_unit_setting<PressureUnit>,
     N_("0 (as opMetric), 1 (hPa), 2 (mmHg) or 3 (inHg)")},
    {"opVisUnit", is_unit_setting<DistanceUnit>, N_("0 (as opMetric), 1 (km) or 2 (miles)")},
    {"opPrecipUnit", is_unit_setting<PrecipUnit>, N_("0 (as opMetric), 1 (mm) or 2 (inches)")},
};

// Gives null both for a valid value and for a name not in the table, so the caller can pass any
// Int setting.
const char* unit_refusal(const char* name, int32 value)
{
    for (const UnitSetting& unit : kUnitSettings) {
        if (strcmp(name, unit.name) == 0)
            return unit.valid(value) ? nullptr : _(unit.values);
    }
    return nullptr;
}

} // namespace

bool is_station_code(const char* text)
{
    return is_code(text, 4);
}

bool is_zone_code(const char* text)
{
    if (is_none(text, 6))
        return true;
    // The length must be settled before the characters are read by index below.
    if (strlen(text) != 6)
        return false;
    auto at = [text](int i) { return static_cast<unsigned char>(text[i]); };
    return isalpha(at(0)) && isalpha(at(1)) && (at(2) == 'Z' || at(2) == 'z') && isdigit(at(3)) &&
           isdigit(at(4)) && isdigit(at(5));
}

// The field must have the type that the setting's kind implies, since it is cast without a check:
// an int32 for Int, a zero-terminated string for Text.
const char* setting_value_refusal(const WSetting& setting, const void* field)
{
    const char* name = setting.name;
    if (setting.kind == SettingKind::Int) {
        int32 value = *static_cast<const int32*>(field);
        if (strcmp(name, "opUpdateSpeed") == 0 && (value < 0 || value > kMaxUpdateSpeed))
            return _("minutes from 0 (never) to 60");
        // 0 is let through here because it stands for no proxy port, though is_usable_port()
        // refuses it.
        if (strcmp(name, "opProxyPort") == 0 && value != 0 && !is_usable_port(value))
            return _("a port from 1 to 65535, or 0 for none");
        return unit_refusal(name, value);
    }
    if (setting.kind != SettingKind::Text)
        return nullptr;
    const char* text = static_cast<const char*>(field);
    // "KSEA" and "----" pass; "KSE" and "KS-A" are refused.
    if (strcmp(name, "opLocCode") == 0 && !is_station_code(text) && !is_none(text, 4))
        return _("four letters or digits (KSEA), or ---- for none");
    if (strcmp(name, "opLocZone") == 0 && !is_zone_code(text))
        return _("two letters, Z and three digits (WAZ558), or ------ for none");
    if (strcmp(name, "opLocRadar") == 0 && !is_code(text, 3) && !is_none(text, 3))
        return _("three letters or digits, or --- for none");
    // These two addresses must not be empty, unlike the alert and forecast servers below, where an
    // empty text switches the feature off.
    bool service = strcmp(name, "opMetarServer") == 0 || strcmp(name, "opIwinServer") == 0;
    if (service && !is_web_address(text))
        return _("an http:// or https:// address");
    if (strcmp(name, "opAlertServer") == 0 && text[0] != '\0' && !is_web_address(text))
        return _("an http:// or https:// address, or nothing to turn alerts off");
    if (strcmp(name, "opForecastServer") == 0 && text[0] != '\0' && !is_web_address(text))
        return _("an http:// or https:// address, or nothing to turn the hourly forecast off");
    // The port is a setting of its own (opProxyPort).
    if (strcmp(name, "opProxyServer") == 0 && strpbrk(text, " /:") != nullptr)
        return _("a host name or address, without a scheme, port, path or spaces");
    // Comes last, so it covers every text that passed its own rule, such as an address with a line
    // feed after the scheme, and also texts without a rule, such as opLocName.
    if (has_control_bytes(text))
        return _("a text without control characters");
    return nullptr;
}
