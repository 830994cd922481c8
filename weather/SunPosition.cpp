// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/SunPosition.h"

#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
// 2000-01-01 12:00 UTC (the epoch J2000.0) in seconds since 1970.
constexpr double kJ2000 = 946728000.0;
constexpr double kDaySeconds = 86400.0;

} // namespace

double sun_elevation(double latitude, double longitude, time_t when)
{
    double d = (double(when) - kJ2000) / kDaySeconds; // days since J2000.0
    // Mean anomaly and mean longitude of the sun, then its ecliptic
    // longitude with the two terms of the equation of the centre.
    double g = (357.529 + 0.98560028 * d) * kDegree;
    double q = 280.459 + 0.98564736 * d;
    double lambda = (q + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * kDegree;
    double epsilon = (23.439 - 0.00000036 * d) * kDegree; // obliquity of the ecliptic
    double rightAscension = std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda));
    double declination = std::asin(std::sin(epsilon) * std::sin(lambda));
    // Greenwich mean sidereal time in degrees, then the local hour angle.
    double sidereal = 280.46061837 + 360.98564736629 * d;
    double hourAngle = (sidereal + longitude) * kDegree - rightAscension;
    double phi = latitude * kDegree;
    double sine = std::sin(phi) * std::sin(declination) +
                  std::cos(phi) * std::cos(declination) * std::cos(hourAngle);
    return std::asin(std::fmax(-1.0, std::fmin(1.0, sine))) / kDegree;
}

bool is_night(double latitude, double longitude, time_t when)
{
    return sun_elevation(latitude, longitude, when) < kSunsetElevation;
}
