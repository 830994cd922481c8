// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/StationCoordinates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Checks the station lookups against chosen codes, against each other and against the text list at
// NIMBOLO_LOCATIONS_TXT. A lookup by code reports whether it found the station and fills in a
// position, while a name lookup answers an unknown or null code with an empty string. The walk
// over the table passes each station to a callback, which looks the same code up again, so both
// ways into the data must agree.
TEST(StationCoordinates, FindsTheStationsOfTheTableAndNothingElse)
{
    const struct {
        const char* code;
        bool found;
        double latitude;
        double longitude;
    } cases[] = {
        {"KDEN", true, 39.8667, -104.6667},
        {"LSZH", true, 47.4833, 8.5333},
        {"NZAA", true, -37.0167, 174.8},
        {"PANC", true, 61.1667, -150.0333},
        {"LSMD", true, 47.3986, 8.6482}, // a military field outside the list
        {"AGGH", true, -9.4167, 160.05}, // the table's first line
        {"ZYTX", true, 41.8, 123.4},     // and its last
        {"ZZZZ", false, 0, 0},
        {"AAAA", false, 0, 0},
        {"kden", false, 0, 0}, // codes are stored in upper case
        {"KDE", false, 0, 0},
        {"KDENX", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        WCoordinates where{99, 99};
        EXPECT_EQ(station_coordinates(c.code, &where), c.found) << c.code;
        EXPECT_DOUBLE_EQ(where.latitude, c.found ? c.latitude : 99) << c.code;
        EXPECT_DOUBLE_EQ(where.longitude, c.found ? c.longitude : 99) << c.code;
    }
    WCoordinates where{};
    EXPECT_FALSE(station_coordinates(nullptr, &where));
}

TEST(StationCoordinates, NamesComeFromTheListWhereItHasTheStation)
{
    EXPECT_EQ(station_name("LFLY"), "Lyon / Bron");
    EXPECT_EQ(station_name("KSPI"), "Abraham Lincoln Capital");
    EXPECT_EQ(station_name("LSMD"), "Dübendorf Air Base"); // from the data's description
    EXPECT_EQ(station_name("ZYTX"), "Shenyang / Taokian"); // the last line, to its end
    EXPECT_EQ(station_name("ZZZZ"), "");
    EXPECT_EQ(station_name(nullptr), "");
}

TEST(StationCoordinates, EveryStationIsVisitedOnceInOrder)
{
    // Reaches the callback through its void pointer, since the lambda captures nothing.
    struct Seen {
        std::vector<std::string> codes;
        bool placed = true;
    } seen;
    for_each_station(
        [](const char* code, WCoordinates where, void* data) {
            auto* s = static_cast<Seen*>(data);
            s->codes.emplace_back(code);
            WCoordinates looked{};
            // Once one station disagrees, placed stays false and the remaining lookups are
            // skipped.
            s->placed = s->placed && station_coordinates(code, &looked) &&
                        looked.latitude == where.latitude && looked.longitude == where.longitude;
        },
        &seen);
    EXPECT_TRUE(seen.placed);
    // An empty walk would pass the order and duplicate checks below, so a minimum size is required
    // first.
    ASSERT_GT(seen.codes.size(), 5000u);
    EXPECT_TRUE(std::is_sorted(seen.codes.begin(), seen.codes.end()));
    // In a sorted list equal codes are neighbours, so finding no adjacent pair means that no code
    // occurs twice.
    EXPECT_EQ(std::adjacent_find(seen.codes.begin(), seen.codes.end()), seen.codes.end());
}

TEST(StationCoordinates, EveryStationOfTheBuiltInListIsPlaced)
{
    std::ifstream in(NIMBOLO_LOCATIONS_TXT);
    ASSERT_TRUE(in.good());
    std::string line;
    int stations = 0;
    while (std::getline(in, line)) {
        // rfind with position 0 tests only the start of the line.
        if (line.rfind("loc", 0) != 0 || line.find('=') == std::string::npos)
            continue;
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;)
            parts.push_back(word);
        ASSERT_GE(parts.size(), 4u) << line;
        const std::string& code = parts[parts.size() - 3];
        WCoordinates where{};
        EXPECT_TRUE(station_coordinates(code.c_str(), &where)) << code;
        EXPECT_LE(std::abs(where.latitude), 90.0) << code;
        EXPECT_LE(std::abs(where.longitude), 180.0) << code;
        stations++;
    }
    // An exact count catches station lines that the filter above would otherwise pass over
    // silently.
    EXPECT_EQ(stations, 2672);
}
