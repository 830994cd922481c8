// SPDX-License-Identifier: GPL-3.0-or-later
// Real reports read back in every unit choice: the rows of the information
// window that carry a unit (temperature, dew point, wind, visibility,
// pressure) and the wind's varying direction, for a wind with gusts and a
// range of directions, a variable wind, a calm, and speeds in knots and
// metres per second with pressures in inches and hectopascals.

#include <string>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/UnknownGroup.h"
#include "weather/WWeather.h"

namespace
{

// The degree sign as UTF-8 bytes. It has to be a literal of its own: a hex escape takes in every
// hex digit after it, so "\xB0C" written in one piece would swallow the C, and likewise an F.
// Adjacent literals are joined only after their escapes are read.
#define DEG "\xC2\xB0"

struct Choice {
    // The order of the braces in the tables: temperature, wind, pressure, visibility. The rows
    // come out differently, with visibility ahead of pressure. Zero leaves a quantity to the
    // metric switch.
    int32 temp, wind, pressure, vis;
};

// The rows with unit words, " | " between them, then the varying direction.
std::string rows_of(const char* report, const Choice& choice, bool metric = true)
{
    // New preferences and a new record for each call, so no choice or parsed value carries over
    // from one case to the next.
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    prefs.opMetric = metric;
    prefs.opTempUnit = choice.temp;
    prefs.opWindUnit = choice.wind;
    prefs.opPressureUnit = choice.pressure;
    prefs.opVisUnit = choice.vis;
    WWeather w(&prefs, nullptr);
    w.updating = false;
    // The parser gets a writable buffer through data(), so the report is copied into a string
    // instead of being passed as the constant itself.
    std::string reply = "\n" + std::string(report) + "\n";
    set_unknown_group_output(UnknownGroupOutput::Quiet);
    // The first four characters of a report are its station code, so each report constant must
    // begin with one. The temporary string lives until the call returns.
    parse_metar(&w, std::string(report, 4).c_str(), reply.data());
    std::string rows;
    // The order of this list is the order of the columns in the expected rows. The getters must
    // share one signature, or the type of the list could not be deduced.
    for (auto get : {&WWeather::GetTempStr, &WWeather::GetDewStr, &WWeather::GetWindStr,
                     &WWeather::GetVisStr, &WWeather::GetPresStr, &WWeather::GetWindVaryingStr}) {
        // The separator depends on what is already collected, not on the next text. An empty last
        // column therefore leaves a trailing " | ", as in the rows without a varying direction.
        if (!rows.empty())
            rows += " | ";
        rows += (w.*get)();
    }
    return rows;
}

// 29.56 inHg is 1001.0 hPa or 750.8 mmHg. The expected km/h are cut off and the m/s rounded: 9
// knots are 16.7 km/h, shown as 16, and 4.6 m/s, shown as 5.
const char kGustsAndRange[] = "KVGC 272215Z AUTO 19009G19KT 160V220 10SM 00/M15 A2956 RMK AO2";
const char kGustsInHectopascals[] =
    "EGMD 272220Z AUTO 21029G39KT 9999 SCT026/// BKN031/// 09/05 Q0985";
// The dew point of -11 °C is expected as 13 °F, which fits -19.8 cut toward zero to -19 before 32
// is added.
const char kVariable[] = "KHLB 272215Z AUTO VRB04G11KT 10SM CLR 00/M11 A2994 RMK A01";
// A calm reads "Calm" whatever the wind unit, with neither direction nor gusts, and its varying
// direction is empty.
const char kCalm[] = "LSZG 272220Z AUTO 00000KT 9999 -RA BKN022 BKN027 05/05 Q1002";
// The expected speeds go through whole knots: gusts of 10 m/s are 19 knots, and 19 × 1.852 is
// 35.2, hence 35 kph where a direct conversion would give 36. The range runs through north, and
// 010 loses its leading zero.
const char kMetresPerSecond[] = "ZYTL 272200Z 33005G10MPS 300V010 9999 BKN033 M06/M12 Q1021 NOSIG";

} // namespace

TEST(UnitChoices, EveryChoiceOfRealReports)
{
    // temp 1 °C, 2 °F; wind 1 km/h, 2 m/s, 3 knots, 4 mph, 5 Beaufort;
    // pressure 1 hPa, 2 mmHg, 3 inHg; visibility 1 km, 2 miles.
    const struct {
        const char* report;
        Choice choice;
        const char* rows;
    } cases[] = {
        {kGustsAndRange,
         {1, 1, 1, 1},
         "0 " DEG "C | -15 " DEG
         "C | 16 kph South, gusts 35 | 16.1 kilometers | 1001.0 hPa | from 160" DEG " to 220" DEG
         ""},
        {kGustsAndRange,
         {2, 2, 2, 2},
         "32 " DEG "F | 5 " DEG "F | 5 m/s South, gusts 10 | 10.0 miles | 750.8 mmHg | from 160" DEG
         " to 220" DEG ""},
        {kGustsAndRange,
         {1, 3, 3, 1},
         "0 " DEG "C | -15 " DEG
         "C | 9 knots South, gusts 19 | 16.1 kilometers | 29.6 inHg | from 160" DEG " to 220" DEG
         ""},
        {kGustsAndRange,
         {2, 4, 1, 2},
         "32 " DEG "F | 5 " DEG
         "F | 10 mph South, gusts 22 | 10.0 miles | 1001.0 hPa | from 160" DEG " to 220" DEG ""},
        {kGustsAndRange,
         {1, 5, 2, 1},
         "0 " DEG "C | -15 " DEG
         "C | Beaufort 3 South, gusts 5 | 16.1 kilometers | 750.8 mmHg | from 160" DEG " to 220" DEG
         ""},
        {kGustsInHectopascals,
         {1, 1, 1, 1},
         "9 " DEG "C | 5 " DEG
         "C | 53 kph South - Southwest, gusts 72 | 10.0 kilometers | 985.0 hPa | "},
        {kGustsInHectopascals,
         {2, 2, 2, 2},
         "48 " DEG "F | 41 " DEG
         "F | 15 m/s South - Southwest, gusts 20 | 6.2 miles | 738.8 mmHg | "},
        {kGustsInHectopascals,
         {1, 3, 3, 1},
         "9 " DEG "C | 5 " DEG
         "C | 29 knots South - Southwest, gusts 39 | 10.0 kilometers | 29.1 inHg | "},
        {kGustsInHectopascals,
         {2, 4, 1, 2},
         "48 " DEG "F | 41 " DEG
         "F | 33 mph South - Southwest, gusts 45 | 6.2 miles | 985.0 hPa | "},
        {kGustsInHectopascals,
         {1, 5, 2, 1},
         "9 " DEG "C | 5 " DEG
         "C | Beaufort 7 South - Southwest, gusts 8 | 10.0 kilometers | 738.8 mmHg | "},
        {kVariable,
         {1, 1, 1, 1},
         "0 " DEG "C | -11 " DEG
         "C | 7 kph Variable, gusts 20 | 16.1 kilometers | 1013.9 hPa | variable"},
        {kVariable,
         {2, 2, 2, 2},
         "32 " DEG "F | 13 " DEG
         "F | 2 m/s Variable, gusts 6 | 10.0 miles | 760.5 mmHg | variable"},
        {kVariable,
         {1, 3, 3, 1},
         "0 " DEG "C | -11 " DEG
         "C | 4 knots Variable, gusts 11 | 16.1 kilometers | 29.9 inHg | variable"},
        {kVariable,
         {2, 4, 1, 2},
         "32 " DEG "F | 13 " DEG
         "F | 5 mph Variable, gusts 13 | 10.0 miles | 1013.9 hPa | variable"},
        {kVariable,
         {1, 5, 2, 1},
         "0 " DEG "C | -11 " DEG
         "C | Beaufort 2 Variable, gusts 4 | 16.1 kilometers | 760.5 mmHg | variable"},
        {kCalm, {1, 1, 1, 1}, "5 " DEG "C | 5 " DEG "C | Calm | 10.0 kilometers | 1002.0 hPa | "},
        {kCalm, {2, 5, 3, 2}, "41 " DEG "F | 41 " DEG "F | Calm | 6.2 miles | 29.6 inHg | "},
        {kMetresPerSecond,
         {1, 1, 1, 1},
         "-6 " DEG "C | -12 " DEG
         "C | 18 kph North - Northwest, gusts 35 | 10.0 kilometers | 1021.0 hPa | from 300" DEG
         " to 10" DEG ""},
        {kMetresPerSecond,
         {2, 2, 2, 2},
         "22 " DEG "F | 11 " DEG
         "F | 5 m/s North - Northwest, gusts 10 | 6.2 miles | 765.8 mmHg | from 300" DEG
         " to 10" DEG ""},
        {kMetresPerSecond,
         {1, 3, 3, 1},
         "-6 " DEG "C | -12 " DEG
         "C | 10 knots North - Northwest, gusts 19 | 10.0 kilometers | 30.2 inHg | from 300" DEG
         " to 10" DEG ""},
        {kMetresPerSecond,
         {2, 4, 1, 2},
         "22 " DEG "F | 11 " DEG
         "F | 12 mph North - Northwest, gusts 22 | 6.2 miles | 1021.0 hPa | from 300" DEG
         " to 10" DEG ""},
        {kMetresPerSecond,
         {1, 5, 2, 1},
         "-6 " DEG "C | -12 " DEG
         "C | Beaufort 3 North - Northwest, gusts 5 | 10.0 kilometers | 765.8 mmHg | from 300" DEG
         " to 10" DEG ""},
    };
    // The switch stays at its default of metric here; every choice in the table is named, so none
    // of them falls back on it.
    for (const auto& c : cases) {
        // A report recurs with several choices, so the message gives all four numbers to identify
        // the failing row.
        EXPECT_EQ(rows_of(c.report, c.choice), c.rows)
            << c.report << " temp " << c.choice.temp << " wind " << c.choice.wind << " pressure "
            << c.choice.pressure << " vis " << c.choice.vis;
    }
}

// A quantity that follows the switch keeps the switch's rows: a
// hectopascal group is read as inches by the switch's own factor, so its
// millimetres differ from those of mmHg chosen by name.
TEST(UnitChoices, FollowingTheSwitchKeepsItsRows)
{
    // 741.5 mmHg corresponds to 29.19 inches, the 29.2 inHg of the next check. Converted directly,
    // 985 hPa are 738.8 mmHg, the value expected when the unit is named.
    EXPECT_EQ(rows_of(kGustsInHectopascals, {0, 0, 0, 0}, true),
              "9 " DEG "C | 5 " DEG "C | 53 kph South - Southwest, gusts 72 | 10.0 kilometers | "
              "741.5 mmHg | ");
    EXPECT_EQ(rows_of(kGustsInHectopascals, {0, 0, 0, 0}, false),
              "48 " DEG "F | 41 " DEG "F | 29 knots South - Southwest, gusts 39 | 6.2 miles | "
              "29.2 inHg | ");
    // Only the pressure unit is named; the zeros beside it still follow the switch, so one choice
    // does not affect the other rows.
    EXPECT_EQ(rows_of(kGustsInHectopascals, {0, 0, 2, 0}, true),
              "9 " DEG "C | 5 " DEG "C | 53 kph South - Southwest, gusts 72 | 10.0 kilometers | "
              "738.8 mmHg | ");
    // A named unit does not care for the switch.
    EXPECT_EQ(rows_of(kGustsInHectopascals, {1, 3, 1, 1}, false),
              rows_of(kGustsInHectopascals, {1, 3, 1, 1}, true));
}
