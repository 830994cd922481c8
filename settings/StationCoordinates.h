// Where the stations of the built-in list stand: the table of
// data/station-coordinates.txt, compiled in and searched in place.
//
// The table holds the stations of the built-in list only; a station a user
// added to the locations file has no coordinates here. Any thread.
#pragma once

struct WCoordinates {
    double latitude;  // degrees, north positive
    double longitude; // degrees, east positive
};

// The coordinates of the station with this four-letter code (upper case,
// as the list stores it); false, and `where` unchanged, for a code the
// table does not hold.
[[nodiscard]] bool station_coordinates(const char* code, WCoordinates* where);
