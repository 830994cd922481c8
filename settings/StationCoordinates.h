// SPDX-License-Identifier: GPL-3.0-or-later
// Where the METAR stations stand: the table of data/station-coordinates.txt,
// compiled in and searched in place. It holds every station of the built-in
// list and the other METAR stations of the same data (military fields, small
// airports), so that the station nearest to any town can be found; a
// station a user added to the locations file has no coordinates here.
//
// Any thread: the table is constant.
#pragma once

#include <cstddef>
#include <string>

struct WCoordinates {
    double latitude;  // degrees, north positive
    double longitude; // degrees, east positive
};

// The coordinates of the station with this four-letter code (upper case,
// as the list stores it); false, and `where` unchanged, for a code the
// table does not hold.
[[nodiscard]] bool station_coordinates(const char* code, WCoordinates* where);

// The station's name as the table gives it (the built-in list's name where
// the list has the station); empty for a code the table does not hold.
[[nodiscard]] std::string station_name(const char* code);

// The stations of the table one by one, in the order of their codes:
// `visit` is called with each code (four characters and a zero) and its
// coordinates.
void for_each_station(void (*visit)(const char* code, WCoordinates where, void* data), void* data);
