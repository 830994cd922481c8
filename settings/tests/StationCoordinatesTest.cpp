#include "settings/StationCoordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

TEST(StationCoordinates, FindsTheStationsOfTheTableAndNothingElse)
{
    const struct {
        const char* code;
        bool found;
        double latitude;
        double longitude;
    } cases[] = {
        {"KDEN", true, 39.87, -104.67},
        {"LSZH", true, 47.48, 8.53},
        {"NZAA", true, -37.02, 174.80},
        {"PANC", true, 61.17, -150.03},
        {"BIAR", true, 65.68, -18.08}, // the table's first line
        {"ZYTX", true, 41.80, 123.40}, // and its last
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

TEST(StationCoordinates, EveryStationOfTheBuiltInListIsPlaced)
{
    std::ifstream in(NIMBOLO_LOCATIONS_TXT);
    ASSERT_TRUE(in.good());
    std::string line;
    int stations = 0;
    while (std::getline(in, line)) {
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
    EXPECT_EQ(stations, 2672);
}
