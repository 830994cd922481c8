// SPDX-License-Identifier: GPL-3.0-or-later
#include "units_option.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "output.h"
#include "settings/UnitSettings.h"
#include "settings/WPrefs.h"

namespace
{

// Parses a list such as "temp=C,wind=kn" and stores the chosen units in a WPrefs. Constant tables
// tie a quantity's name to the spellings it takes and to the preference field it sets.
// apply_units_option looks up both halves of an item there and collects the values in local
// arrays. The preferences are written only after the whole list has been accepted; a bad item
// leaves through refuse with nothing changed.
struct UnitName {
    const char* name;
    int32 value;
};

struct Quantity {
    const char* name;
    // A pointer to member, so one loop can write whichever field belongs to the quantity.
    int32 WPrefs::*field;
    const UnitName* units;
    size_t count;
    // Marked with N_ in the table and translated by _() only when the error is built.
    const char* allowed;
};

constexpr UnitName kTempNames[] = {{"C", int32(TempUnit::Celsius)},
                                   {"F", int32(TempUnit::Fahrenheit)}};
// Several spellings may share a value. Matching ignores case, so case variants need no row.
constexpr UnitName kWindNames[] = {
    {"kmh", int32(WindUnit::KilometresPerHour)},
    {"km/h", int32(WindUnit::KilometresPerHour)},
    {"ms", int32(WindUnit::MetresPerSecond)},
    {"m/s", int32(WindUnit::MetresPerSecond)},
    {"kn", int32(WindUnit::Knots)},
    {"kt", int32(WindUnit::Knots)},
    {"mph", int32(WindUnit::MilesPerHour)},
    {"bft", int32(WindUnit::Beaufort)},
};
constexpr UnitName kPressureNames[] = {{"hPa", int32(PressureUnit::Hectopascals)},
                                       {"mmHg", int32(PressureUnit::MillimetresOfMercury)},
                                       {"inHg", int32(PressureUnit::InchesOfMercury)}};
constexpr UnitName kVisNames[] = {{"km", int32(DistanceUnit::Kilometres)},
                                  {"mi", int32(DistanceUnit::Miles)}};
constexpr UnitName kPrecipNames[] = {{"mm", int32(PrecipUnit::Millimetres)},
                                     {"in", int32(PrecipUnit::Inches)}};

// N is deduced from the array, so the count follows the table when a row is added.
template <size_t N>
constexpr Quantity quantity(const char* name, int32 WPrefs::*field, const UnitName (&units)[N],
                            const char* allowed)
{
    return Quantity{name, field, units, N, allowed};
}

// A row's index also selects its slot in chosen and named. The names are repeated by hand in the
// unknown-quantity message, so a new row must be added there too.
const Quantity kQuantities[] = {
    // TRANSLATORS: the units an option takes: translate "or" only.
    quantity("temp", &WPrefs::opTempUnit, kTempNames, N_("C or F")),
    quantity("wind", &WPrefs::opWindUnit, kWindNames, N_("kmh, ms, kn, mph or bft")),
    quantity("pressure", &WPrefs::opPressureUnit, kPressureNames, N_("hPa, mmHg or inHg")),
    quantity("vis", &WPrefs::opVisUnit, kVisNames, N_("km or mi")),
    quantity("precip", &WPrefs::opPrecipUnit, kPrecipNames, N_("mm or in")),
};

bool refuse(const char* command, const std::string& message)
{
    // The message quotes the argument: shown escaped.
    (void)fprintf(stderr, _("nimbolo-cli %s: --units: "), command);
    put_text(stderr, message, TerminalLines::Escape);
    (void)fprintf(stderr, "\n");
    return false;
}

} // namespace

bool apply_units_option(const char* command, const char* list, WPrefs* prefs)
{
    // Left uninitialised: a slot is read only where named is true.
    int32 chosen[std::size(kQuantities)];
    bool named[std::size(kQuantities)] = {};
    std::string rest = list;
    if (rest.empty())
        return refuse(command, _("no unit given (such as temp=C,wind=kn,pressure=hPa)"));
    size_t start = 0;
    // With <=, a trailing comma still yields an item: "temp=C," has size 7, start becomes 7, and
    // the empty item is refused as an unknown quantity.
    while (start <= rest.size()) {
        size_t comma = rest.find(',', start);
        std::string item =
            rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? rest.size() + 1 : comma + 1;
        // Without '=' the whole item becomes the key and the unit is empty, which matches no
        // spelling: "temp" is refused for its unit, not its quantity.
        size_t equals = item.find('=');
        std::string key = item.substr(0, equals);
        std::string unit = equals == std::string::npos ? "" : item.substr(equals + 1);
        size_t q = 0;
        // Quantity names are case-sensitive, unlike units: "temp=c" passes, "Temp=C" does not.
        while (q < std::size(kQuantities) && key != kQuantities[q].name)
            q++;
        if (q == std::size(kQuantities))
            return refuse(command,
                          format_text(_("unknown quantity \"%s\" (one of temp, wind, pressure, vis, "
                                      "precip)"),
                                    key.c_str()));
        const Quantity& quantity = kQuantities[q];
        const UnitName* found = nullptr;
        for (size_t i = 0; i < quantity.count && found == nullptr; i++) {
            if (strcasecmp(unit.c_str(), quantity.units[i].name) == 0)
                found = &quantity.units[i];
        }
        if (found == nullptr) {
            // TRANSLATORS: the quantity ("wind"), the unit given, then the
            // units it takes ("km/h, m/s, kn, mph or bft").
            return refuse(command, format_text(_("unknown %s unit \"%s\" (%s)"), key.c_str(),
                                             unit.c_str(), _(quantity.allowed)));
        }
        // A repeated quantity overwrites its slot, so "temp=C,temp=F" gives F.
        chosen[q] = found->value;
        named[q] = true;
    }
    for (size_t q = 0; q < std::size(kQuantities); q++) {
        if (named[q])
            prefs->*kQuantities[q].field = chosen[q];
    }
    return true;
}
