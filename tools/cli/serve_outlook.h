// SPDX-License-Identifier: GPL-3.0-or-later
// The sample forecast service of nimbolo-cli serve: the Open-Meteo
// answers of v1/forecast/<CODE>.json, found by the coordinates asked for
// and moved to the present.
#pragma once

#include <ctime>
#include <string>

// The code of the station (a file v1/forecast/<CODE>.json below `root`)
// within 0.01 degrees of the point, as the built-in list places it; empty
// when none is.
std::string outlook_station(const std::string& root, double latitude, double longitude);

// An answer moved in time by whole days: every quoted local date and time
// ("2026-12-22", "2026-12-22T10:00") is shifted so that the first of them
// is the place's date at `now` (by its utc_offset_seconds). Hours and
// sunrises stay where they were in the day. Other text is returned as it is.
std::string refresh_outlook_file(const std::string& content, time_t now);
