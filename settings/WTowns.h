// SPDX-License-Identifier: GPL-3.0-or-later
// The towns of the place search: GeoNames' cities (data/towns.txt, made by
// tools/make-towns from Debian's libgeonames), compiled in, and the search
// over them by name that the preferences and nimbolo-cli offer.
//
// Nothing of the table is read until a WTownSearch is made: the search
// builds its index then (every town's name folded as the station
// type-ahead folds it, in English and in the user's language) and frees it,
// giving the table's pages back, when it is destroyed. Names in the user's
// language come from libgeonames-common's translations through gettext
// (domain "geonames", the language chosen by LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG as for any program); without them the English names stand.
//
// Threads: a WTownSearch is constant after construction; any thread may
// call Find. Construction changes no process-wide locale.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "settings/NearestStations.h"
#include "settings/StationCoordinates.h"
#include "support/SupportDefs.h"

struct WTown {
    std::string id;          // GeoNames id
    std::string name;        // in the user's language where the data has it
    std::string state;       // the first-level region, likewise; may be empty
    std::string country;     // likewise
    std::string countryCode; // ISO 3166 ("FR")
    std::string timeZone;    // IANA ("Europe/Paris")
    uint32 population = 0;
    WCoordinates where{};
    char zone[7] = "------"; // the NWS forecast zone of a US town, else kNoZoneCode
};

// "Springfield, Illinois, United States of America": the name, the region
// (left out when empty or the same as the name) and the country.
[[nodiscard]] std::string town_label(const WTown& town);

enum class WTownNames { English, UserLanguage };

class WTownSearch
{
public:
    explicit WTownSearch(WTownNames names = WTownNames::UserLanguage);
    ~WTownSearch();
    WTownSearch(const WTownSearch&) = delete;
    WTownSearch& operator=(const WTownSearch&) = delete;

    // Up to `limit` towns that match `query`, best first: a whole name
    // before a name that starts with the query, before one with a word that
    // does, before one that holds it anywhere; equal matches the most
    // populous first. Case and accents do not count ("zurich" finds
    // "Zürich"), and the English name and the user's both match. Text after
    // a comma narrows the towns to those whose region or country (or its
    // code) has a word that starts with it: "springfield, il".
    [[nodiscard]] std::vector<WTown> Find(const char* query, size_t limit) const;

    // The town nearest to `where` by great-circle distance (of the most
    // populous at equal distances); false when the table is empty.
    [[nodiscard]] bool Nearest(WCoordinates where, WTown* town) const;

    size_t CountTowns() const { return fLines.size(); }
    // The stations' finder, read once with the index.
    const WStationFinder& Stations() const { return fStations; }

private:
    WTown _Town(size_t index) const;
    bool _InRegion(size_t index, const std::string& region) const;

    WTownNames fNames;
    std::vector<uint32> fLines;    // where each town's line starts in the table
    std::string fFolded;           // every folded name, one after the other
    std::vector<uint32> fFoldedAt; // town i: English [2i, 2i+1), own [2i+1, 2i+2)
    WStationFinder fStations;
};
