// SPDX-License-Identifier: GPL-3.0-or-later
// The sun's elevation against almanac values: noon heights, the poles at
// the solstices, and sunrise and sunset times of published tables (to the
// minute, where the sun's centre stands at -0.833 degrees).

#include <gtest/gtest.h>

#include <ctime>

#include "weather/SunPosition.h"
#include "weather/tests/UtcTime.h"

namespace
{

using weathertest::utc_time;

constexpr double kDenverLatitude = 39.87;
constexpr double kDenverLongitude = -104.67;

} // namespace

TEST(SunPosition, ElevationAgreesWithTheAlmanac)
{
    const struct {
        const char* what;
        double latitude;
        double longitude;
        time_t when;
        double elevation;
        double tolerance;
    } cases[] = {
        // 90 - 39.87 - 22.7 (the declination of 4 January) at solar noon.
        {"Denver at solar noon", kDenverLatitude, kDenverLongitude, utc_time(2027, 1, 4, 19, 4),
         27.45, 0.1},
        {"the North Pole in June", 90, 0, utc_time(2025, 6, 21, 3, 0), 23.44, 0.05},
        {"the North Pole in December", 90, 0, utc_time(2025, 12, 21, 15, 0), -23.44, 0.05},
        {"the equator at the March equinox", 0, 0, utc_time(2025, 3, 20, 12, 7), 89.9, 0.2},
        {"Sydney at noon in December", -33.95, 151.18, utc_time(2025, 12, 21, 1, 50), 79.46, 0.1},
        // Sunsets and sunrises of the tables, within their minute.
        {"Denver sunset 4:47 pm", kDenverLatitude, kDenverLongitude, utc_time(2027, 1, 4, 23, 47),
         kSunsetElevation, 0.2},
        {"Denver sunrise 7:21 am", kDenverLatitude, kDenverLongitude, utc_time(2027, 1, 5, 14, 21),
         kSunsetElevation, 0.2},
        {"Zurich sunset 4:37 pm", 47.48, 8.53, utc_time(2025, 12, 21, 15, 37), kSunsetElevation,
         0.2},
        {"Seattle sunset 9:11 pm", 47.45, -122.32, utc_time(2025, 6, 22, 4, 11), kSunsetElevation,
         0.2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(sun_elevation(c.latitude, c.longitude, c.when), c.elevation, c.tolerance)
            << c.what;
}

TEST(SunPosition, NightBeginsAtSunsetAndEndsAtSunrise)
{
    const struct {
        const char* what;
        time_t when;
        bool night;
    } cases[] = {
        {"4:40 pm", utc_time(2027, 1, 4, 23, 40), false},
        {"4:55 pm", utc_time(2027, 1, 4, 23, 55), true},
        {"5:30 pm", utc_time(2027, 1, 5, 0, 30), true},
        {"midnight", utc_time(2027, 1, 5, 7, 0), true},
        {"7:10 am", utc_time(2027, 1, 5, 14, 10), true},
        {"7:30 am", utc_time(2027, 1, 5, 14, 30), false},
        {"noon", utc_time(2027, 1, 5, 19, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_night(kDenverLatitude, kDenverLongitude, c.when), c.night)
            << "Denver, " << c.what << " MST";
}
