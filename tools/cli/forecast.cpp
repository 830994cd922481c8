// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli forecast ZONE: extracts the zone's forecast from a forecast
// page on standard input and prints it. With --hourly or --daily, the
// tables of outlook.cpp instead.

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "input.h"
#include "locale/Translate.h"
#include "outlook.h"
#include "output.h"
#include "settings/WPrefs.h"
#include "weather/WWeather.h"

namespace
{

constexpr size_t kInputLimit = 64u << 20;

int usage(const char* problem)
{
    // TRANSLATORS: the problem, then the command's usage (keep its options as they are).
    (void)fprintf(stderr, _("nimbolo-cli forecast: %s (usage: forecast ZONE)\n"), problem);
    return 2;
}

} // namespace

int cli_forecast(int argc, char** argv)
{
    if (is_outlook_request(argc, argv))
        return cli_outlook(argc, argv);
    if (argc < 1)
        return usage(_("missing zone code"));
    if (argc > 1)
        return usage(_("too many arguments"));
    // A zone code is six characters, such as AKZ020; "------" is the code of
    // a location without a zone.
    const char* zoneArg = argv[0];
    if (strlen(zoneArg) != 6)
        return usage(_("a zone code is six characters, such as AKZ020"));
    char zone[kLocZoneSize];
    copy_code_upper(zone, zoneArg, 6);

    std::string page;
    if (!read_standard_input("forecast", kInputLimit, page))
        return 1;

    WPrefs prefs(WPrefsStorage::MemoryOnly);
    WWeather weather(&prefs, nullptr);
    parse_iwin(&weather, zone, page.data());
    {
        WSemHolder hold(weather.sem);
        if (!hold.IsHeld())
            return 1;
        // The page's words, escaped for the terminal, its line breaks kept.
        put_text(stdout, weather.GetForeStr(), TerminalLines::Keep);
        (void)fputc('\n', stdout);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
