// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/NearestStations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Real towns (GeoNames' coordinates) and the stations nearest to them, with
// the distances that weather-util-data's coordinates give.
TEST(NearestStations, RealTownsFindTheirStations)
{
    // Distances are in kilometres and checked to within 0.5. The southern and western towns carry
    // negative degrees, so a lost sign would show as a wrong station.
    const struct {
        const char* town;
        WCoordinates where;
        const char* first;
        double firstKm;
        const char* second; // nullptr: not checked
        double secondKm;
    } cases[] = {
        {"Lyon", {45.74846, 4.84671}, "LFLY", 8.8, "LFLL", 18.4},
        {"Zürich", {47.36667, 8.55}, "LSMD", 8.2, "LSZH", 13.0},
        {"Springfield IL", {39.80172, -89.64371}, "KSPI", 6.3, nullptr, 0},
        {"Honolulu", {21.30694, -157.85833}, "PHNL", 9.9, nullptr, 0},
        {"São Paulo", {-23.5475, -46.63611}, "SBMT", 3.4, nullptr, 0},
    };
    WStationFinder finder;
    for (const auto& c : cases) {
        WNearStation near[kNearStationCount];
        // This must be an ASSERT: the lines below read entries 0 to 2 of an array that Nearest
        // alone fills.
        ASSERT_EQ(finder.Nearest(c.where, near, kNearStationCount), kNearStationCount) << c.town;
        EXPECT_STREQ(near[0].code, c.first) << c.town;
        EXPECT_NEAR(near[0].distance, c.firstKm, 0.5) << c.town;
        if (c.second != nullptr) {
            EXPECT_STREQ(near[1].code, c.second) << c.town;
            EXPECT_NEAR(near[1].distance, c.secondKm, 0.5) << c.town;
        }
        EXPECT_LE(near[0].distance, near[1].distance) << c.town;
        EXPECT_LE(near[1].distance, near[2].distance) << c.town;
    }
}

TEST(NearestStations, AStationsOwnPlaceIsNearestAtNoDistance)
{
    WStationFinder finder;
    for (const char* code : {"KDEN", "AGGH", "ZYTX", "NZAA"}) {
        WCoordinates where{};
        ASSERT_TRUE(station_coordinates(code, &where)) << code;
        WNearStation near[1];
        ASSERT_EQ(finder.Nearest(where, near, 1), 1);
        EXPECT_STREQ(near[0].code, code);
        // The distance comes out of floating-point trigonometry, so it is held to a millimetre
        // rather than to exactly zero.
        EXPECT_NEAR(near[0].distance, 0.0, 1e-6);
    }
}

TEST(NearestStations, FarPlacesAndTheDateLine)
{
    WStationFinder finder;
    // The middle of the South Pacific: the nearest station is far away.
    WNearStation near[kNearStationCount];
    ASSERT_EQ(finder.Nearest(WCoordinates{-48.0, -123.0}, near, kNearStationCount), 3);
    // Nearest does not cut its answer off at kStationReachKm: it still fills three entries here,
    // and the caller has to compare the distance itself.
    EXPECT_GT(near[0].distance, kStationReachKm);
    // Across the date line: Fiji's stations are found from either side.
    WCoordinates west{-17.75, 179.99};
    // The two longitudes differ by 359.98 as plain numbers but by 0.02 degrees on the globe, so a
    // search that compared raw longitudes would miss stations on the other side.
    WCoordinates east{-17.75, -179.99};
    WNearStation a[1], b[1];
    ASSERT_EQ(finder.Nearest(west, a, 1), 1);
    ASSERT_EQ(finder.Nearest(east, b, 1), 1);
    EXPECT_STREQ(a[0].code, b[0].code);
    // The two points lie about 2.1 km apart (0.02 degrees of longitude at latitude 17.75), and
    // distances to one station can differ by no more than that, so 3.0 leaves a little room.
    EXPECT_NEAR(a[0].distance, b[0].distance, 3.0);
    // Asking for none, or with nowhere to put them.
    EXPECT_EQ(finder.Nearest(west, a, 0), 0);
    EXPECT_EQ(finder.Nearest(west, nullptr, 3), 0);
}

TEST(NearestStations, GreatCircleDistances)
{
    // Opposite points are half a circumference apart, pi times the radius, whether along the
    // equator or from pole to pole. One degree along the equator is pi / 180 of the radius, about
    // 111 km.
    const struct {
        WCoordinates a, b;
        double km;
    } cases[] = {
        {{0, 0}, {0, 0}, 0.0},
        {{0, 0}, {0, 180}, M_PI * kEarthRadiusKm},
        {{90, 0}, {-90, 0}, M_PI * kEarthRadiusKm},
        {{0, 179.5}, {0, -179.5}, M_PI / 180 * kEarthRadiusKm}, // across the date line
        {{51.5074, -0.1278}, {48.8566, 2.3522}, 343.6},         // London - Paris
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(great_circle_km(c.a, c.b), c.km, 0.5);
        // The same pair with its ends swapped must give the same distance.
        EXPECT_NEAR(great_circle_km(c.b, c.a), c.km, 0.5);
    }
}
