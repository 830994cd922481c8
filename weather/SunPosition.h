// SPDX-License-Identifier: GPL-3.0-or-later
// Where the sun stands, for the day and night forms of the condition
// pictures: its elevation above the horizon at a place and a moment, by the
// low-precision formulas of the Astronomical Almanac (good to about a
// hundredth of a degree between 1950 and 2050, far better than the choice
// of a picture needs). Pure functions, any thread.
#pragma once

#include <ctime>

// The sun's centre below this elevation (degrees) is night: its upper edge
// has set, the air's refraction counted, as the sunset of almanacs.
constexpr double kSunsetElevation = -0.833;

// The elevation of the sun's centre in degrees (-90 to 90) seen from
// `latitude` and `longitude` (degrees, north and east positive) at `when`
// (seconds since the epoch, UTC). Refraction is not counted.
[[nodiscard]] double sun_elevation(double latitude, double longitude, time_t when);

// The sun has set (or not risen) there and then.
[[nodiscard]] bool is_night(double latitude, double longitude, time_t when);
