// SPDX-License-Identifier: GPL-3.0-or-later
// The list of places: up to kMaxPlaces places, kept in the setting
// "opPlaces" beside the single location of opLocName, opLocCode, opLocZone
// and opLocRadar, which stays "the place shown".
//
// opPlaces is a text (CSTR) of one line per place, each ended by a line
// feed, its fields separated by tabs:
//
//   shown  name  code  zone  radar  latitude  longitude  time-zone
//
// "shown" is "*" on the line of the place shown and empty on the others;
// name, code, zone and radar are as opLocName, opLocCode, opLocZone and
// opLocRadar hold them ("----" for a town with no station near, "------"
// and "---" for none); latitude and longitude are degrees with four
// decimals, both empty when the place's coordinates are not known; the time
// zone is an IANA name or empty. Lines that do not have the eight fields,
// and lines past the tenth, are ignored; tabs and line breaks in a name
// become spaces.
//
// The opLoc settings stay the truth for the place shown, so that settings
// files of earlier versions load unchanged and this version's files mean
// the same to them: places_of reads the list together with them (a file
// without opPlaces is a list of the one stored location; an opLoc location
// that the list does not hold, because an earlier version or the
// preferences' station list changed it, takes the place of the one marked
// shown), and set_places writes both.
//
// Pure functions over a record's fields: the caller holds the record's lock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "settings/NearestStations.h"
#include "settings/StationCoordinates.h"
#include "settings/WPrefs.h"

struct WTown;

constexpr size_t kMaxPlaces = 10;
constexpr size_t kTimeZoneSize = 64;

struct WSavedPlace {
    char name[kLocNameSize] = "None";
    char code[kLocCodeSize] = "----";
    char zone[kLocZoneSize] = "------";
    char radar[kLocRadarSize] = "---";
    bool placed = false; // `where` is known
    WCoordinates where{};
    char timeZone[kTimeZoneSize] = "";
};

struct WPlaceList {
    std::vector<WSavedPlace> places; // at most kMaxPlaces
    size_t shown = 0;                // index of the place shown; places.size() for none
};

// The places of an opPlaces text, as stored (no reconciliation).
[[nodiscard]] WPlaceList parse_places(const char* text);
// The opPlaces text of a list.
[[nodiscard]] std::string format_places(const WPlaceList& list);

// The list of a record: opPlaces read together with the place shown (see
// above). A record whose opLocCode is "----" and whose list is empty has
// no places.
[[nodiscard]] WPlaceList places_of(const WPrefs& prefs);
// Writes the list into the record: opPlaces, and the place shown into the
// opLoc settings (the defaults, "None" and the rest, when none is shown).
void set_places(WPrefs& prefs, const WPlaceList& list);

// The place of a station of the locations list (its name, code, zone and
// radar), placed where the station stands when its coordinates are known.
[[nodiscard]] WSavedPlace place_of_station(const char* name, const char* code, const char* zone,
                                           const char* radar);

// The place of a town observed at `station` (nullptr: no station near):
// the town's name, coordinates and time zone, the station's code, the
// town's forecast zone.
[[nodiscard]] WSavedPlace place_of_town(const WTown& town, const WNearStation* station);

// The nearest station of a town within kStationReachKm, or nullptr when
// none is that near; `near` receives up to kNearStationCount stations.
const WNearStation* station_for(const WStationFinder& finder, WCoordinates where,
                                WNearStation (&near)[kNearStationCount], int* count);
