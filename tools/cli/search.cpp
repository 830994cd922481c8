// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli search TOWN [--limit N]
//
// The towns whose name matches TOWN (case and accents aside; "TOWN, REGION"
// narrows by region or country), best first, each with its nearest
// stations and distances and, in the US, its forecast zone: what the
// preferences offer for the same text. Names are in the user's language
// where the translations have them.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "locale/Translate.h"
#include "options.h"
#include "output.h"
#include "place_rows.h"
#include "settings/WTowns.h"

namespace
{

constexpr size_t kDefaultLimit = 10;
constexpr size_t kMostTowns = 100;

} // namespace

int cli_search(int argc, char** argv)
{
    const char* query = nullptr;
    size_t limit = kDefaultLimit;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--limit") == 0) {
            const char* value = nullptr;
            if (!option_value("search", argc, argv, &i, &value))
                return 2;
            char* end = nullptr;
            long n = strtol(value, &end, 10);
            if (end == value || *end != '\0' || n < 1 || size_t(n) > kMostTowns) {
                (void)fprintf(stderr, _("nimbolo-cli search: --limit takes 1 to %zu\n"),
                              kMostTowns);
                return 2;
            }
            limit = size_t(n);
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            (void)fprintf(stderr, _("nimbolo-cli search: unknown option \"%s\"\n"), argv[i]);
            return 2;
        } else if (query == nullptr) {
            query = argv[i];
        } else {
            (void)fprintf(stderr, "%s", _("nimbolo-cli search: usage: search TOWN [--limit N]\n"));
            return 2;
        }
    }
    if (query == nullptr) {
        (void)fprintf(stderr, "%s", _("nimbolo-cli search: usage: search TOWN [--limit N]\n"));
        return 2;
    }
    WTownSearch search;
    std::vector<WTown> towns = search.Find(query, limit);
    if (towns.empty()) {
        std::string shown = terminal_text(query, TerminalLines::Escape);
        (void)fprintf(stderr, _("nimbolo-cli search: no town matches \"%s\"\n"), shown.c_str());
        return 1;
    }
    for (const WTown& town : towns)
        put_town(stdout, town, search.Stations());
    return finish_output("search");
}
