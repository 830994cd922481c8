// SPDX-License-Identifier: GPL-3.0-or-later
// The wind chill and the heat index against the NWS's own charts, where
// each formula applies, and the record's "Feels Like:" text in both unit
// systems.
#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/FeelsLike.h"
#include "weather/WWeather.h"

namespace
{

const std::string kDeg = "\xC2\xB0";

} // namespace

// Cells of the NWS wind chill chart (temperature in °F across, wind in mph
// down), which the service computes from its formula and rounds.
TEST(FeelsLike, WindChillMatchesTheNwsChart)
{
    struct Row {
        double wind;
        int chart[18]; // 40, 35, ... -45 °F
    } const rows[] = {
        {5, {36, 31, 25, 19, 13, 7, 1, -5, -11, -16, -22, -28, -34, -40, -46, -52, -57, -63}},
        {10, {34, 27, 21, 15, 9, 3, -4, -10, -16, -22, -28, -35, -41, -47, -53, -59, -66, -72}},
        {15, {32, 25, 19, 13, 6, 0, -7, -13, -19, -26, -32, -39, -45, -51, -58, -64, -71, -77}},
        {20, {30, 24, 17, 11, 4, -2, -9, -15, -22, -29, -35, -42, -48, -55, -61, -68, -74, -81}},
        {30, {28, 22, 15, 8, 1, -5, -12, -19, -26, -33, -39, -46, -53, -60, -67, -73, -80, -87}},
        {60, {25, 17, 10, 3, -4, -11, -19, -26, -33, -40, -48, -55, -62, -69, -76, -84, -91, -98}},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < 18; i++) {
            double temp = 40 - 5 * i;
            SCOPED_TRACE(testing::Message() << temp << " F, " << row.wind << " mph");
            EXPECT_EQ(std::lround(wind_chill_f(temp, row.wind)), row.chart[i]);
            EXPECT_EQ(std::lround(feels_like_f(temp, row.wind, 50)), row.chart[i]);
        }
    }
}

// Cells of the NWS heat index chart, where neither adjustment applies
// (humidity 13 to 85 %, or above 87 °F).
TEST(FeelsLike, HeatIndexMatchesTheNwsChart)
{
    struct Cell {
        double temp;
        double humidity;
        int chart;
    } const cells[] = {
        {80, 40, 80},   {80, 60, 82},   {80, 80, 84},   {84, 40, 83},   {84, 70, 90},
        {90, 40, 91},   {90, 50, 95},   {90, 60, 100},  {90, 70, 106},  {90, 80, 113},
        {90, 90, 122},  {90, 100, 132}, {96, 55, 112},  {100, 40, 109}, {100, 50, 118},
        {100, 60, 129}, {104, 40, 119}, {110, 40, 136},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(testing::Message() << cell.temp << " F, " << cell.humidity << " %");
        EXPECT_EQ(std::lround(heat_index_f(cell.temp, cell.humidity)), cell.chart);
        EXPECT_EQ(std::lround(feels_like_f(cell.temp, 10, cell.humidity)), cell.chart);
    }
}

// The adjustments and the simple estimate, each at a point where the
// published terms give round numbers: at 95 °F and 5 % the dry-air term is
// (13 - 5) / 4 * sqrt(17 / 17) = 2; at 80 °F and 95 % the humid-air term
// is (95 - 85) / 10 * (87 - 80) / 5 = 1.4; at 80 °F and 10 % Steadman's
// estimate, 0.5 (80 + 61 + 14.4 + 0.94) = 78.17, averaged with 80 stays
// below 80 and is the index itself.
TEST(FeelsLike, HeatIndexAdjustmentsAndTheSimpleEstimate)
{
    struct Cell {
        double temp;
        double humidity;
        double expected;
    } const cells[] = {
        {95, 5, 90.1768 - 2},                             // Rothfusz 90.1768, less 2
        {100, 12, 95.1278 - 0.25 * std::sqrt(12.0 / 17)}, // Rothfusz 95.1278, less the term
        {100, 13, 95.3472},                               // 13 %: not dry enough
        {80, 95, 86.3981 + 1.4},                          // Rothfusz 86.3981, plus 1.4
        {85, 90, 101.5808 + 0.2},                         // plus 0.5 * 0.4
        {88, 95, 117.1073},                               // 88 °F: too warm for it
        {80, 10, 78.17},                                  // the simple estimate
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(testing::Message() << cell.temp << " F, " << cell.humidity << " %");
        EXPECT_NEAR(heat_index_f(cell.temp, cell.humidity), cell.expected, 0.001);
    }
}

TEST(FeelsLike, EachFormulaOnlyWhereItApplies)
{
    struct Case {
        double temp;
        double wind;
        double humidity;
        double expected;
    } const cases[] = {
        {51, 20, 50, 51},  // too warm for wind chill
        {50, 3, 50, 50},   // wind of 3 mph: too little
        {50, 3.1, 50, 0},  // just above: the chill (checked below)
        {79, 5, 90, 79},   // too cool for the heat index
        {95, 5, -1, 95},   // humidity unknown
        {70, 30, 100, 70}, // between the two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.temp << " F, " << c.wind << " mph, " << c.humidity);
        double expected = c.expected != 0 ? c.expected : wind_chill_f(c.temp, c.wind);
        EXPECT_DOUBLE_EQ(feels_like_f(c.temp, c.wind, c.humidity), expected);
    }
    EXPECT_LT(feels_like_f(50, 3.1, 50), 50);
}

// The record's text, worked out from the temperature and wind as decoded
// (degrees Celsius, knots): in the record's own units, only when it differs
// from the temperature shown, "?" when the formula that applies lacks its
// wind or humidity.
TEST(FeelsLike, TheRecordsTextInBothUnitSystems)
{
    struct Case {
        const char* what;
        bool metric;
        int32 temp;    // as the record shows it
        int32 celsius; // as decoded
        int32 knots;   // as decoded
        int32 hum;
        const char* expected; // nullptr: none
    } const cases[] = {
        // -5 °C (23 °F) in 16 knots (18.4 mph): 8.7 °F, -12.9 °C.
        {"metric chill", true, -5, -5, 16, 80,
         "-13 \xC2\xB0"
         "C"},
        // -18 °C (-0.4 °F, shown as 0 °F) in 13 knots (15 mph): -19.9 °F.
        {"imperial chill", false, 0, -18, 13, 70,
         "-20 \xC2\xB0"
         "F"},
        {"calm", false, 0, -18, 0, 70, nullptr},
        {"no wind group", false, 0, -18, kBlankValue, 70, "?"},
        // 32 °C (89.6 °F, shown as 89 °F) at 60 %: 98.7 °F.
        {"imperial heat", false, 89, 32, 5, 60,
         "99 \xC2\xB0"
         "F"},
        // 35 °C is 95 °F; at 50 % the index is 105.2 °F, 40.7 °C.
        {"metric heat", true, 35, 35, 10, 50,
         "41 \xC2\xB0"
         "C"},
        {"no humidity", false, 89, 32, 5, kBlankValue, "?"},
        {"no humidity, but too cool to matter", true, 25, 25, 5, kBlankValue, nullptr},
        {"no wind, but too warm to matter", true, 18, 18, kBlankValue, 50, nullptr},
        // 27 °C (80.6 °F, shown as 80 °F) at 40 %: 80.4 °F, 26.9 °C, which
        // round to the temperature shown in both systems.
        {"same as the temperature", false, 80, 27, 5, 40, nullptr},
        {"same as the temperature, metric", true, 27, 27, 5, 40, nullptr},
        {"mild", true, 18, 18, 21, 50, nullptr},
        {"no temperature", true, kBlankValue, kBlankValue, 21, 50, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WPrefs prefs(WPrefsStorage::MemoryOnly);
        prefs.opMetric = c.metric;
        WWeather weather(&prefs, nullptr);
        weather.updating = false;
        weather.temp = c.temp;
        weather.tempCelsius = c.celsius;
        weather.windKnots = c.knots;
        weather.hum = c.hum;
        char text[32];
        bool shown = feels_like_text(weather, text, sizeof(text));
        EXPECT_EQ(shown, c.expected != nullptr);
        EXPECT_STREQ(text, c.expected != nullptr ? c.expected : "");
        // While an update is under way nothing shows, as for every value.
        weather.updating = true;
        EXPECT_FALSE(feels_like_text(weather, text, sizeof(text)));
        EXPECT_STREQ(text, "");
    }
}

namespace
{

// The feels-like text of `report` decoded in one unit system, empty when
// none is shown.
std::string decoded_feels(const std::string& report, bool metric)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    prefs.opMetric = metric;
    WWeather weather(&prefs, nullptr);
    weather.updating = false;
    std::string reply = "\n" + report + "\n";
    parse_metar(&weather, report.substr(0, 4).c_str(), reply.data());
    char text[32];
    return feels_like_text(weather, text, sizeof(text)) ? text : "";
}

} // namespace

// The two unit systems round one value: in a cold wind at Denver, 6 °C
// (42.8 °F) in 22 knots feels like 33.1 °F, shown as 1 °C and 33 °F.
TEST(FeelsLike, BothUnitSystemsNameTheSameTemperature)
{
    struct Case {
        const char* report;
        const char* metric;
        const char* imperial;
    } const cases[] = {
        {"KDEN 221553Z 27022G35KT 10SM FEW100 SCT200 06/M14 A3011 RMK AO2",
         "1 \xC2\xB0"
         "C",
         "33 \xC2\xB0"
         "F"},
        // -18 °C (-0.4 °F) in 13 knots from a variable direction: -19.9 °F.
        {"KXYZ 221553Z VRB13KT 10SM CLR M18/M20 A3011",
         "-29 \xC2\xB0"
         "C",
         "-20 \xC2\xB0"
         "F"},
        // 33 °C (91.4 °F) at 59 %: a heat index of 102.5 °F.
        {"KXYZ 221553Z 18005KT 10SM CLR 33/24 A3011",
         "39 \xC2\xB0"
         "C",
         "102 \xC2\xB0"
         "F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded_feels(c.report, true), c.metric) << c.report;
        EXPECT_EQ(decoded_feels(c.report, false), c.imperial) << c.report;
    }

    // Over the corpus of real reports: wherever both show a value, they
    // are within the two roundings of one temperature (0.5 °F and 0.5 °C).
    std::ifstream in(NIMBOLO_WEATHER_TEST_DATA "/metar-reports.txt");
    std::string report;
    int compared = 0;
    while (std::getline(in, report)) {
        if (report.size() < 5)
            continue;
        std::string metric = decoded_feels(report, true);
        std::string imperial = decoded_feels(report, false);
        if (metric.empty() || imperial.empty() || metric == "?" || imperial == "?") {
            EXPECT_EQ(metric == "?", imperial == "?") << report;
            continue;
        }
        double celsius = std::stod(metric);
        double fahrenheit = std::stod(imperial);
        EXPECT_LE(std::fabs(celsius * 9 / 5 + 32 - fahrenheit), 0.5 + 0.9) << report;
        compared++;
    }
    EXPECT_GT(compared, 100);
}
