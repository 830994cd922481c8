// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli places [list | add TOWN [--station CODE] | locate | remove N | show [N]]
//
// The applet's list of places (settings/WPlaces.h), read and written in the
// settings file as the applet keeps it:
//   list             every place, the one shown marked "*", numbered from 1;
//   add TOWN         the best town for TOWN (as "search" finds it), observed
//                    at its nearest station within 100 km (or at CODE, one of
//                    the stations "search" offers, or any station); the first
//                    place added to an empty list is shown;
//   locate           asks the location service (GeoClue, as the applet's "Use
//                    my location" does) where this machine is, and adds the
//                    town nearest to it as add does;
//   remove N         takes place N off the list (the first place left is
//                    shown when N was);
//   show             the place shown, with its nearest stations;
//   show N           makes place N the place shown.
// A change is saved at once; a running applet takes it in from the file.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "commands.h"
#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "locate.h"
#include "options.h"
#include "output.h"
#include "place_rows.h"
#include "settings/WPlaces.h"
#include "settings/WPrefs.h"
#include "settings/WTowns.h"

namespace
{

constexpr char kUsage[] =
    N_("usage: places [list | add TOWN [--station CODE] | locate | remove N | show [N]]");

int fail(int status, const std::string& message)
{
    put_command_message("places", message);
    return status;
}

// Place N (from 1) of the list, as its index; false for another text.
bool place_number(const char* text, const WPlaceList& list, size_t* index)
{
    char* end = nullptr;
    long n = strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 1 || size_t(n) > list.places.size())
        return false;
    *index = size_t(n - 1);
    return true;
}

int list_places(const WPlaceList& list)
{
    if (list.places.empty())
        (void)printf("%s\n", _("no places"));
    for (size_t i = 0; i < list.places.size(); i++)
        put_place(stdout, list.places[i], i, i == list.shown);
    return finish_output("places");
}

int show(const WPlaceList& list)
{
    if (list.shown >= list.places.size())
        return fail(1, _("no place is shown"));
    const WSavedPlace& place = list.places[list.shown];
    put_place(stdout, place, list.shown, true);
    if (place.placed) {
        WStationFinder finder;
        WNearStation near[kNearStationCount];
        int count = finder.Nearest(place.where, near, kNearStationCount);
        for (int i = 0; i < count; i++) {
            (void)printf("  %s  ", near[i].code);
            put_text(stdout, station_name(near[i].code), TerminalLines::Escape);
            (void)printf("  %s km%s\n", display_decimal(near[i].distance, 1).c_str(),
                         strcmp(near[i].code, place.code) == 0 ? _("  (observed here)") : "");
        }
    }
    return finish_output("places");
}

int list_full()
{
    return fail(1, format_text(P_("the list is full (%zu place)", "the list is full (%zu places)",
                                kMaxPlaces),
                             size_t(kMaxPlaces)));
}

// Adds `town`, observed at `stationCode` or else at its nearest station.
int add_town(WPrefs& prefs, WPlaceList& list, const WTownSearch& search, const WTown& town,
             const char* stationCode)
{
    WNearStation near[kNearStationCount];
    int count = 0;
    const WNearStation* station = station_for(search.Stations(), town.where, near, &count);
    WNearStation chosen{};
    if (stationCode != nullptr) {
        WCoordinates at{};
        if (!station_coordinates(stationCode, &at))
            return fail(2, format_text(_("no station \"%s\""), stationCode));
        memcpy(chosen.code, stationCode, sizeof(chosen.code) - 1);
        chosen.distance = great_circle_km(town.where, at);
        station = &chosen;
    }
    WSavedPlace place = place_of_town(town, station);
    bool wasEmpty = list.places.empty() || list.shown >= list.places.size();
    list.places.push_back(place);
    if (wasEmpty)
        list.shown = list.places.size() - 1;
    set_places(prefs, list);

    // Names from the lists and the user's query: shown escaped.
    std::string label = terminal_text(town_label(town), TerminalLines::Escape);
    if (station != nullptr) {
        std::string name = terminal_text(station_name(station->code), TerminalLines::Escape);
        // TRANSLATORS: the place's number in the list, the town, the
        // station's name, its code and its distance in kilometres.
        (void)printf(_("added %zu: %s - observed at %s (%s), %s km\n"), list.places.size(),
                     label.c_str(), name.c_str(), station->code,
                     display_decimal(station->distance, 1).c_str());
    } else {
        // TRANSLATORS: the place's number in the list, the town, then a
        // distance in kilometres.
        (void)printf(_("added %zu: %s - no station within %.0f km\n"), list.places.size(),
                     label.c_str(), kStationReachKm);
    }
    return finish_output("places");
}

int add(WPrefs& prefs, WPlaceList& list, const char* query, const char* stationCode)
{
    if (list.places.size() >= kMaxPlaces)
        return list_full();
    WTownSearch search;
    std::vector<WTown> towns = search.Find(query, 1);
    if (towns.empty())
        return fail(1, format_text(_("no town matches \"%s\""), query));
    return add_town(prefs, list, search, towns[0], stationCode);
}

int locate(WPrefs& prefs, WPlaceList& list)
{
    if (list.places.size() >= kMaxPlaces)
        return list_full();
    WCoordinates where{};
    double accuracy = -1.0;
    std::string failure;
    if (!find_my_position(&where, &accuracy, &failure))
        return fail(1, failure);
    WTownSearch search;
    WTown town;
    if (!search.Nearest(where, &town))
        return fail(1, _("no town is known"));
    // TRANSLATORS: the position found, latitude and longitude in degrees.
    (void)printf(_("located at %.4f %.4f"), where.latitude, where.longitude);
    if (accuracy >= 0)
        // TRANSLATORS: how near the position is, in metres.
        (void)printf(_(" (within %.0f m)"), accuracy);
    (void)printf("\n");
    return add_town(prefs, list, search, town, nullptr);
}

} // namespace

int cli_places(int argc, char** argv)
{
    const char* verb = argc > 0 ? argv[0] : "list";
    // Nothing else shares this record; its destructor takes the lock and
    // saves what changed.
    WPrefs prefs;
    WPlaceList list = places_of(prefs);

    if (strcmp(verb, "list") == 0 && argc <= 1)
        return list_places(list);
    if (strcmp(verb, "show") == 0 && argc == 1)
        return show(list);
    if (strcmp(verb, "show") == 0 && argc == 2) {
        size_t index = 0;
        if (!place_number(argv[1], list, &index))
            return fail(2, format_text(_("no place %s"), argv[1]));
        list.shown = index;
        set_places(prefs, list);
        return list_places(list);
    }
    if (strcmp(verb, "remove") == 0 && argc == 2) {
        size_t index = 0;
        if (!place_number(argv[1], list, &index))
            return fail(2, format_text(_("no place %s"), argv[1]));
        bool wasShown = index == list.shown;
        list.places.erase(list.places.begin() + long(index));
        if (wasShown)
            list.shown = 0;
        else if (list.shown > index)
            list.shown--;
        if (list.shown > list.places.size())
            list.shown = list.places.size();
        set_places(prefs, list);
        return list_places(list);
    }
    if (strcmp(verb, "locate") == 0 && argc == 1)
        return locate(prefs, list);
    if (strcmp(verb, "add") == 0 && argc >= 2) {
        const char* query = nullptr;
        const char* station = nullptr;
        for (int i = 1; i < argc; i++) {
            if (strcmp(argv[i], "--station") == 0) {
                if (!option_value("places", argc, argv, &i, &station))
                    return 2;
            } else if (query == nullptr && argv[i][0] != '-') {
                query = argv[i];
            } else {
                return fail(2, _(kUsage));
            }
        }
        if (query == nullptr)
            return fail(2, _(kUsage));
        return add(prefs, list, query, station);
    }
    return fail(2, _(kUsage));
}
