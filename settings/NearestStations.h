// SPDX-License-Identifier: GPL-3.0-or-later
// The METAR stations nearest to a point, by great-circle distance over the
// stations' coordinates (StationCoordinates.h).
//
// WStationFinder reads the table once, at construction, into points on the
// unit sphere (about 180 KiB for its 5,600 stations), so that a search is
// one pass of dot products; the owner decides how long that memory stays
// (the place search keeps one while it is open). A finder is constant after
// construction: any thread may search it.
#pragma once

#include <cstddef>
#include <vector>

#include "settings/StationCoordinates.h"

// The Earth's mean radius, for every distance of the applet.
constexpr double kEarthRadiusKm = 6371.0088;
// How many stations a place is offered: the nearest and the next two.
constexpr int kNearStationCount = 3;
// Beyond this no station counts as near a place: it gets a forecast for its
// coordinates, but no current conditions.
constexpr double kStationReachKm = 100.0;

struct WNearStation {
    char code[5];    // four characters and a zero
    double distance; // kilometres
};

// The great-circle distance between two points, in kilometres.
[[nodiscard]] double great_circle_km(WCoordinates a, WCoordinates b);

class WStationFinder
{
public:
    WStationFinder();

    // The up to `count` stations nearest to `where`, nearest first (equal
    // distances in the order of their codes), into `out`; gives how many.
    int Nearest(WCoordinates where, WNearStation* out, int count) const;

    size_t CountStations() const { return fStations.size(); }

private:
    struct Station {
        double x, y, z; // on the unit sphere
        char code[5];
    };
    std::vector<Station> fStations;
};
