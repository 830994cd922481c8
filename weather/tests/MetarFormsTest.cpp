// SPDX-License-Identifier: GPL-3.0-or-later
// Real reports of the world-wide forms (metres, CAVOK, MPS winds, NSC/NCD/
// SKC, vertical visibility, cloud types, trends and remarks) and of the US
// forms, decoded as the applet decodes them and read back through the
// information window's strings in both unit systems.

#include <string>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/FeelsLike.h"
#include "weather/UnknownGroup.h"
#include "weather/WWeather.h"
#include "weather/tests/TzGuard.h"

namespace
{

struct Decoded {
    std::string rows;    // the information window's rows, " | " between them
    std::string unknown; // the groups written out as unknown, ", " between them
    std::string feels;   // the "Feels Like:" row, empty when it is not shown
};

// Decodes `reply` for `station` into a fresh record in the unit system
// asked for.
Decoded decode(const char* station, const std::string& reply, bool metric)
{
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    prefs.opMetric = metric;
    WWeather w(&prefs, nullptr);
    w.updating = false;
    std::string text = reply;
    set_unknown_group_output(UnknownGroupOutput::Listed);
    testing::internal::CaptureStdout();
    parse_metar(&w, station, text.data());
    std::string out = testing::internal::GetCapturedStdout();

    Decoded d;
    const char* (WWeather::*const rows[])() const = {
        &WWeather::GetTimeStr, &WWeather::GetTempStr, &WWeather::GetDewStr,
        &WWeather::GetSkyStr,  &WWeather::GetCondStr, &WWeather::GetWindStr,
        &WWeather::GetVisStr,  &WWeather::GetPresStr, &WWeather::GetHumStr,
    };
    for (auto row : rows) {
        if (row != rows[0])
            d.rows += " | ";
        d.rows += (w.*row)();
    }
    char feels[32];
    if (feels_like_text(w, feels, sizeof(feels)))
        d.feels = feels;
    const std::string prefix = "unknown metar token \"";
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at)) {
        at += prefix.size();
        size_t end = out.find("\"\n", at);
        if (!d.unknown.empty())
            d.unknown += ", ";
        d.unknown += out.substr(at, end - at);
    }
    return d;
}

// One row of Decoded::rows, counted from 0 (the time).
constexpr int kTempRow = 1;
constexpr int kVisRow = 6;

std::string row(const Decoded& d, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; i++)
        start = d.rows.find(" | ", start) + 3;
    return d.rows.substr(start, d.rows.find(" | ", start) - start);
}

std::string station_of(const char* report)
{
    return std::string(report, 4);
}

// Decodes `report` (after a line feed) in both unit systems and compares
// the rows, the groups written out as unknown and, where given, the
// "Feels Like:" row.
void expect_decoded(const char* report, const char* metric, const char* imperial,
                    const char* unknown, const char* feelsMetric = nullptr,
                    const char* feelsImperial = nullptr)
{
    std::string station = station_of(report);
    std::string reply = "\n" + std::string(report) + "\n";
    const struct {
        bool metric;
        const char* rows;
        const char* feels;
    } systems[] = {{true, metric, feelsMetric}, {false, imperial, feelsImperial}};
    for (const auto& system : systems) {
        Decoded d = decode(station.c_str(), reply, system.metric);
        EXPECT_EQ(d.rows, system.rows) << report;
        EXPECT_EQ(d.unknown, unknown) << report;
        if (system.feels != nullptr) {
            EXPECT_EQ(d.feels, system.feels) << report;
        }
    }
}

#define DEG "\xC2\xB0"

} // namespace

TEST(MetarForms, RealReportsInBothUnitSystems)
{
    struct Case {
        const char* report;
        const char* metric;
        const char* imperial;
        const char* unknown;
    } const cases[] = {
        // Metres; NSC; the trend and remarks are not decoded.
        {"OPLA 272225Z 33006KT 4000 FU NSC 11/06 Q1011 NOSIG RMK QFE986 A29.88",
         "10:25 pm | 11 " DEG "C | 6 " DEG
         "C | Clear | Moderate smoke | 11 kph North - Northwest | "
         "4.0 kilometers | 761.1 mmHg | 71%",
         "10:25 pm | 51 " DEG "F | 42 " DEG
         "F | Clear | Moderate smoke | 6 knots North - Northwest | "
         "2.5 miles | 30.0 inHg | 71%",
         "NOSIG, RMK, QFE986, A29.88"},
        // MPS; the minimum visibility with its compass point is not taken;
        // VV000 is an overcast sky.
        {"URRP 272223Z 13002MPS 0100 0050NE R05/0400N FG VV000 00/00 Q1025 R05/CLRD70 NOSIG RMK "
         "QBB020 OBST OBSC QFE764/1019",
         "10:23 pm | 0 " DEG "C | 0 " DEG "C | Overcast | Moderate fog | 7 kph Southeast | "
         "0.1 kilometers | 771.6 mmHg | 100%",
         "10:23 pm | 32 " DEG "F | 32 " DEG "F | Overcast | Moderate fog | 4 knots Southeast | "
         "0.1 miles | 30.4 inHg | 100%",
         "0050NE, R05/0400N, R05/CLRD70, NOSIG, RMK, QBB020, OBST, OBSC, QFE764/1019"},
        // CAVOK: ten kilometres and a clear sky.
        {"ULMM 272222Z 16002MPS CAVOK M12/M14 Q1002 R13/690145 NOSIG RMK QFE745",
         "10:22 pm | -12 " DEG "C | -14 " DEG "C | Clear | None | 7 kph South - Southeast | "
         "10.0 kilometers | 754.3 mmHg | 84%",
         "10:22 pm | 11 " DEG "F | 7 " DEG "F | Clear | None | 4 knots South - Southeast | "
         "6.2 miles | 29.7 inHg | 84%",
         "R13/690145, NOSIG, RMK, QFE745"},
        // The winds aloft in the remarks do not replace the surface wind.
        {"ENDU 272220Z VRB02KT CAVOK M09/M10 Q0993 RMK WIND 1100FT 13007KT WIND 2200FT 16016KT",
         "10:20 pm | -9 " DEG "C | -10 " DEG "C | Clear | None | 3 kph Variable | "
         "10.0 kilometers | 747.5 mmHg | 92%",
         "10:20 pm | 16 " DEG "F | 14 " DEG "F | Clear | None | 2 knots Variable | "
         "6.2 miles | 29.4 inHg | 92%",
         "RMK, WIND, 1100FT, 13007KT, WIND, 2200FT, 16016KT"},
        // The first present weather is kept: rain with mist is rain.
        {"EYPA 272220Z 18013KT 4900 -RA BR BKN017 08/06 Q1001",
         "10:20 pm | 8 " DEG "C | 6 " DEG "C | Broken clouds | Light rain | 24 kph South | "
         "4.9 kilometers | 753.5 mmHg | 87%",
         "10:20 pm | 46 " DEG "F | 42 " DEG "F | Broken clouds | Light rain | 13 knots South | "
         "3.0 miles | 29.7 inHg | 87%",
         "BR"},
        {"KLZU 272211Z 25008KT 2SM -RA BR OVC004 09/09 A3003 RMK AO2 P0000",
         "10:11 pm | 9 " DEG "C | 9 " DEG "C | Overcast | Light rain | 14 kph West - Southwest | "
         "3.2 kilometers | 762.8 mmHg | 100%",
         "10:11 pm | 48 " DEG "F | 48 " DEG
         "F | Overcast | Light rain | 8 knots West - Southwest | "
         "2.0 miles | 30.0 inHg | 100%",
         "BR, RMK, AO2, P0000"},
        {"CYYB 272200Z 23021G31KT 1/2SM R08/5000VP6000FT/D SN DRSN VV004 M02/M02 A2910 RMK SN8 "
         "SLP875",
         "10:00 pm | -2 " DEG "C | -2 " DEG
         "C | Overcast | Moderate snow | 38 kph Southwest, gusts 57 | "
         "0.8 kilometers | 739.1 mmHg | 100%",
         "10:00 pm | 29 " DEG "F | 29 " DEG
         "F | Overcast | Moderate snow | 21 knots Southwest, gusts 31 | "
         "0.5 miles | 29.1 inHg | 100%",
         "R08/5000VP6000FT/D, DRSN, RMK, SN8, SLP875"},
        // Whole miles and a fraction: one and a half miles, not a half.
        {"CYVM 272222Z AUTO 00000KT 1 1/2SM -SN OVC017 M20/M22 A2942 RMK SLP966",
         "10:22 pm | -20 " DEG "C | -22 " DEG "C | Overcast | Light snow | Calm | "
         "2.4 kilometers | 747.3 mmHg | 83%",
         "10:22 pm | -4 " DEG "F | -7 " DEG "F | Overcast | Light snow | Calm | "
         "1.5 miles | 29.4 inHg | 83%",
         "AUTO, RMK, SLP966"},
        // The visibility in the remarks ("VIS 1 1/4V4") is not decoded.
        {"PASA 272217Z AUTO 33015KT 1 3/4SM -SN SCT025 BKN032 M22/M25 A3005 RMK AO2 VIS 1 1/4V4 "
         "P0000 FZRANO",
         "10:17 pm | -22 " DEG "C | -25 " DEG "C | Broken clouds | Light snow | "
         "27 kph North - Northwest | 2.8 kilometers | 763.3 mmHg | 76%",
         "10:17 pm | -7 " DEG "F | -13 " DEG "F | Broken clouds | Light snow | "
         "15 knots North - Northwest | 1.8 miles | 30.1 inHg | 76%",
         "AUTO, RMK, AO2, VIS, 1, 1/4V4, P0000, FZRANO"},
        // 9999; a TEMPO cloud layer does not replace the observed sky.
        {"EGPD 272220Z AUTO 19002KT 9999 BKN013 OVC028 03/03 Q0976 TEMPO BKN008",
         "10:20 pm | 3 " DEG "C | 3 " DEG "C | Overcast | None | 3 kph South | "
         "10.0 kilometers | 734.7 mmHg | 100%",
         "10:20 pm | 37 " DEG "F | 37 " DEG "F | Overcast | None | 2 knots South | "
         "6.2 miles | 28.9 inHg | 100%",
         "AUTO, TEMPO, BKN008"},
        // Cloud groups with missing parts; the showers, visibility, clouds
        // and wind of the trend are not taken.
        {"LFOT 272200Z AUTO 21015KT 9999 FEW020/// SCT040/// BKN058/// ///TCU 08/05 Q0995 TEMPO "
         "4000 SHRA SCT020CB BECMG 21015G30KT",
         "10:00 pm | 8 " DEG "C | 5 " DEG "C | Broken clouds | None | 27 kph South - Southwest | "
         "10.0 kilometers | 749.0 mmHg | 81%",
         "10:00 pm | 46 " DEG "F | 41 " DEG "F | Broken clouds | None | "
         "15 knots South - Southwest | 6.2 miles | 29.5 inHg | 81%",
         "AUTO, ///TCU, TEMPO, 4000, SHRA, SCT020CB, BECMG, 21015G30KT"},
        {"NTAA 272200Z AUTO 22008KT 9999 BKN035 BKN047 BKN056 30/24 Q1014 BECMG 05015G25KT",
         "10:00 pm | 30 " DEG "C | 24 " DEG "C | Broken clouds | None | 14 kph Southwest | "
         "10.0 kilometers | 763.3 mmHg | 70%",
         "10:00 pm | 86 " DEG "F | 75 " DEG "F | Broken clouds | None | 8 knots Southwest | "
         "6.2 miles | 30.1 inHg | 70%",
         "AUTO, BECMG, 05015G25KT"},
        {"VOBL 272200Z 12003KT 2000 BR NSC 16/14 Q1014 TEMPO 1500 BR",
         "10:00 pm | 16 " DEG "C | 14 " DEG "C | Clear | Moderate mist | 5 kph East - Southeast | "
         "2.0 kilometers | 763.3 mmHg | 87%",
         "10:00 pm | 60 " DEG "F | 57 " DEG "F | Clear | Moderate mist | "
         "3 knots East - Southeast | 1.2 miles | 30.1 inHg | 87%",
         "TEMPO, 1500, BR"},
        // NCD and SKC are a clear sky.
        {"ESGP 272220Z AUTO 18010KT 9999 NCD 05/04 Q0991",
         "10:20 pm | 5 " DEG "C | 4 " DEG "C | Clear | None | 18 kph South | "
         "10.0 kilometers | 746.0 mmHg | 93%",
         "10:20 pm | 41 " DEG "F | 39 " DEG "F | Clear | None | 10 knots South | "
         "6.2 miles | 29.4 inHg | 93%",
         "AUTO"},
        {"CYXN 272200Z 33014KT 10SM DRSN SKC M34/M37 A2956 RMK SLP014",
         "10:00 pm | -34 " DEG "C | -37 " DEG "C | Clear | Drifting snow | "
         "25 kph North - Northwest | 16.1 kilometers | 750.8 mmHg | 73%",
         "10:00 pm | -29 " DEG "F | -34 " DEG "F | Clear | Drifting snow | "
         "14 knots North - Northwest | 10.0 miles | 29.6 inHg | 73%",
         "RMK, SLP014"},
        // A cloud type after the height.
        {"UCFL 272200Z 33005MPS 9999 SCT030CB M05/M09 Q1024",
         "10:00 pm | -5 " DEG "C | -9 " DEG "C | Scattered clouds | None | "
         "18 kph North - Northwest | 10.0 kilometers | 770.9 mmHg | 73%",
         "10:00 pm | 23 " DEG "F | 16 " DEG "F | Scattered clouds | None | "
         "10 knots North - Northwest | 6.2 miles | 30.3 inHg | 73%",
         ""},
        // MPS with gusts (in the row's unit, the only change the unit
        // choices made to these rows); a range of directions.
        {"ZYTL 272200Z 33005G10MPS 300V010 9999 BKN033 M06/M12 Q1021 NOSIG",
         "10:00 pm | -6 " DEG "C | -12 " DEG "C | Broken clouds | None | "
         "18 kph North - Northwest, gusts 35 | 10.0 kilometers | 768.6 mmHg | 62%",
         "10:00 pm | 22 " DEG "F | 11 " DEG "F | Broken clouds | None | "
         "10 knots North - Northwest, gusts 19 | 6.2 miles | 30.3 inHg | 62%",
         "NOSIG"},
        // The prevailing visibility is the first: 9000 m, not 3500 m.
        {"ESPA 272220Z 17007KT 9000 3500E -SN BKN006 OVC012 M02/M03 Q1002",
         "10:20 pm | -2 " DEG "C | -3 " DEG "C | Overcast | Light snow | 12 kph South | "
         "9.0 kilometers | 754.3 mmHg | 92%",
         "10:20 pm | 29 " DEG "F | 27 " DEG "F | Overcast | Light snow | 7 knots South | "
         "5.6 miles | 29.7 inHg | 92%",
         "3500E"},
        {"BGKK 272220Z AUTO 24004KT 170V300 9999NDV NCD M12/M18 Q0993",
         "10:20 pm | -12 " DEG "C | -18 " DEG "C | Clear | None | 7 kph West - Southwest | "
         "10.0 kilometers | 747.5 mmHg | 60%",
         "10:20 pm | 11 " DEG "F | 0 " DEG "F | Clear | None | 4 knots West - Southwest | "
         "6.2 miles | 29.4 inHg | 60%",
         "AUTO"},
        // A cloud group without cover is no sky group.
        {"EGAC 272220Z AUTO VRB02KT 4200 RA FEW007/// OVC042/// //////CB 08/07 Q0969",
         "10:20 pm | 8 " DEG "C | 7 " DEG "C | Overcast | Moderate rain | 3 kph Variable | "
         "4.2 kilometers | 729.5 mmHg | 93%",
         "10:20 pm | 46 " DEG "F | 44 " DEG "F | Overcast | Moderate rain | 2 knots Variable | "
         "2.6 miles | 28.7 inHg | 93%",
         "AUTO, //////CB"},
    };
    TzGuard tz("UTC0");
    for (const Case& c : cases)
        expect_decoded(c.report, c.metric, c.imperial, c.unknown);
}

// A temperature group with one half missing keeps the other half; the
// humidity, and how the air feels where that needs the missing value, are
// not known. Calm is a report of no wind; a wind that is missing, not
// measured or written without its unit is not known.
TEST(MetarForms, MissingHalvesAndUnknownWindsInBothUnitSystems)
{
    struct Case {
        const char* report;
        const char* metric;
        const char* imperial;
        const char* feelsMetric; // "" when the row is not shown
        const char* feelsImperial;
        const char* unknown;
    } const cases[] = {
        // 25 °C (77 °F) feels as warm as it is, whatever the humidity.
        {"KXYZ 121651Z 19011KT 10SM FEW020 25//// A3002",
         "4:51 pm | 25 " DEG "C | ? | Few clouds | None | 20 kph South | 16.1 kilometers | "
         "762.5 mmHg | ?",
         "4:51 pm | 77 " DEG "F | ? | Few clouds | None | 11 knots South | 10.0 miles | "
         "30.0 inHg | ?",
         "", "", ""},
        // At 31 °C the heat index would need the humidity.
        {"KXYZ 121651Z 19011KT 10SM FEW020 31/// A3002",
         "4:51 pm | 31 " DEG "C | ? | Few clouds | None | 20 kph South | 16.1 kilometers | "
         "762.5 mmHg | ?",
         "4:51 pm | 87 " DEG "F | ? | Few clouds | None | 11 knots South | 10.0 miles | "
         "30.0 inHg | ?",
         "?", "?", ""},
        // The wind chill needs no humidity: -5 °C in 15 knots is 9.2 °F.
        {"KXYZ 121651Z 27015KT 10SM OVC010 M05//// A3002",
         "4:51 pm | -5 " DEG "C | ? | Overcast | None | 27 kph West | 16.1 kilometers | "
         "762.5 mmHg | ?",
         "4:51 pm | 23 " DEG "F | ? | Overcast | None | 15 knots West | 10.0 miles | "
         "30.0 inHg | ?",
         "-13 " DEG "C", "9 " DEG "F", ""},
        {"KXYZ 121651Z 27015KT 10SM OVC010 ////10 A3002",
         "4:51 pm | ? | 10 " DEG "C | Overcast | None | 27 kph West | 16.1 kilometers | "
         "762.5 mmHg | ?",
         "4:51 pm | ? | 50 " DEG "F | Overcast | None | 15 knots West | 10.0 miles | "
         "30.0 inHg | ?",
         "", "", ""},
        {"KXYZ 121651Z AUTO 00000KT 10SM CLR 15/ A3002 RMK AO2",
         "4:51 pm | 15 " DEG "C | ? | Clear | None | Calm | 16.1 kilometers | 762.5 mmHg | ?",
         "4:51 pm | 59 " DEG "F | ? | Clear | None | Calm | 10.0 miles | 30.0 inHg | ?", "", "",
         "AUTO, RMK, AO2"},
        // Cold air in a wind that was not measured: its chill is not known.
        {"KXYZ 121651Z AUTO /////KT 10SM CLR M05/ A3002 RMK AO2",
         "4:51 pm | -5 " DEG "C | ? | Clear | None | ? | 16.1 kilometers | 762.5 mmHg | ?",
         "4:51 pm | 23 " DEG "F | ? | Clear | None | ? | 10.0 miles | 30.0 inHg | ?", "?", "?",
         "AUTO, RMK, AO2"},
        {"EXYZ 121650Z 000//KT 9999 NCD 25/// Q1013",
         "4:50 pm | 25 " DEG "C | ? | Clear | None | ? | 10.0 kilometers | 762.6 mmHg | ?",
         "4:50 pm | 77 " DEG "F | ? | Clear | None | ? | 6.2 miles | 30.0 inHg | ?", "", "", ""},
        // No wind group at all.
        {"KXYZ 121651Z 10SM CLR 20/10 A3002",
         "4:51 pm | 20 " DEG "C | 10 " DEG "C | Clear | None | ? | 16.1 kilometers | "
         "762.5 mmHg | 52%",
         "4:51 pm | 68 " DEG "F | 50 " DEG "F | Clear | None | ? | 10.0 miles | 30.0 inHg | 52%",
         "", "", ""},
        {"KXYZ 121651Z MMMMMKT 10SM CLR 20/10 A3002",
         "4:51 pm | 20 " DEG "C | 10 " DEG "C | Clear | None | ? | 16.1 kilometers | "
         "762.5 mmHg | 52%",
         "4:51 pm | 68 " DEG "F | 50 " DEG "F | Clear | None | ? | 10.0 miles | 30.0 inHg | 52%",
         "", "", ""},
        // Without its unit (or with a wrong one) a wind cannot be read.
        {"KXYZ 121651Z 09010 10SM CLR M05/M10 A3002",
         "4:51 pm | -5 " DEG "C | -10 " DEG "C | Clear | None | ? | 16.1 kilometers | "
         "762.5 mmHg | 67%",
         "4:51 pm | 23 " DEG "F | 14 " DEG "F | Clear | None | ? | 10.0 miles | 30.0 inHg | 67%",
         "?", "?", "09010"},
        {"KXYZ 121651Z 09010G20 10SM CLR 20/10 A3002",
         "4:51 pm | 20 " DEG "C | 10 " DEG "C | Clear | None | ? | 16.1 kilometers | "
         "762.5 mmHg | 52%",
         "4:51 pm | 68 " DEG "F | 50 " DEG "F | Clear | None | ? | 10.0 miles | 30.0 inHg | 52%",
         "", "", "09010G20"},
        {"KXYZ 121651Z 09010KTS 10SM CLR 20/10 A3002",
         "4:51 pm | 20 " DEG "C | 10 " DEG "C | Clear | None | ? | 16.1 kilometers | "
         "762.5 mmHg | 52%",
         "4:51 pm | 68 " DEG "F | 50 " DEG "F | Clear | None | ? | 10.0 miles | 30.0 inHg | 52%",
         "", "", "09010KTS"},
        // 100 knots or more.
        {"KXYZ 121651Z 280P99KT 10SM CLR 20/10 A3002",
         "4:51 pm | 20 " DEG "C | 10 " DEG "C | Clear | None | more than 185 kph West | "
         "16.1 kilometers | 762.5 mmHg | 52%",
         "4:51 pm | 68 " DEG "F | 50 " DEG "F | Clear | None | more than 100 knots West | "
         "10.0 miles | 30.0 inHg | 52%",
         "", "", ""},
        // No wind from a variable direction is calm too; calm cold air
        // feels as cold as it is.
        {"KXYZ 121651Z VRB00KT 10SM CLR M05/M10 A3002",
         "4:51 pm | -5 " DEG "C | -10 " DEG "C | Clear | None | Calm | 16.1 kilometers | "
         "762.5 mmHg | 67%",
         "4:51 pm | 23 " DEG "F | 14 " DEG "F | Clear | None | Calm | 10.0 miles | 30.0 inHg | "
         "67%",
         "", "", ""},
    };
    TzGuard tz("UTC0");
    for (const Case& c : cases)
        expect_decoded(c.report, c.metric, c.imperial, c.unknown, c.feelsMetric, c.feelsImperial);
}

TEST(MetarForms, ReportIsFoundInEveryReplyForm)
{
    // The report service's page, the NWS file (a date line first), the raw
    // replies of aviation data services (one line, maybe after METAR or
    // SPECI, maybe no line feed at all).
    const char kReport[] = "KLZU 272211Z 25008KT 2SM -RA BR OVC004 09/09 A3003 RMK AO2 P0000";
    const std::string report = kReport;
    const std::string replies[] = {
        "<html><pre>\n" + report + "\n\n</pre>",
        "2025/01/27 22:11\n" + report + "\n",
        "2025/01/27 22:11\r\n" + report + "\r\n",
        "METAR " + report,
        "SPECI " + report + "\n",
        "METAR " + report + "\n",
        report,
        report + "\n",
        "\nMETAR " + report + "\n",
        "METAR KABC 272211Z 10/05\nMETAR " + report + "\n",
    };
    TzGuard tz("UTC0");
    const std::string expected =
        "10:11 pm | 48 " DEG "F | 48 " DEG "F | Overcast | Light rain | 8 knots West - Southwest | "
        "2.0 miles | 30.0 inHg | 100%";
    for (const std::string& reply : replies) {
        Decoded d = decode("KLZU", reply, false);
        // A CR LF reply keeps the CR on its last group, as any reply does;
        // it is written escaped.
        std::string unknown = reply.find('\r') != std::string::npos ? "BR, RMK, AO2, P0000\\r"
                                                                    : "BR, RMK, AO2, P0000";
        EXPECT_EQ(d.rows, expected) << reply;
        EXPECT_EQ(d.unknown, unknown) << reply;
    }
}

TEST(MetarForms, FirstReportFormInTheReplyWins)
{
    TzGuard tz("UTC0");
    struct Case {
        const char* reply;
        const char* temperature;
    } const cases[] = {
        {"KXYZ 10/05\n\nKXYZ 20/15", "50 " DEG "F"},
        // A raw reply of several reports: one a line, the first one counts.
        {"METAR KXYZ 10/05\nMETAR KXYZ 20/15\nSPECI KXYZ 30/15", "50 " DEG "F"},
        {"SPECI KXYZ 10/05\nSPECI KXYZ 20/15\nMETAR KXYZ 30/15", "50 " DEG "F"},
        {"xKXYZ 10/05\nKXYZ 20/15", "68 " DEG "F"},
        {"SPECI KXYZ 10/05\nMETAR KXYZ 20/15", "50 " DEG "F"},
        {"METAR XKXYZ 10/05\nMETAR KXYZ 20/15", "68 " DEG "F"},
        {"\nMETAR KABC 10/05 KXYZ 12/05\nKXYZ 20/15", "68 " DEG "F"},
    };
    for (const Case& c : cases) {
        Decoded d = decode("KXYZ", c.reply, false);
        EXPECT_EQ(row(d, kTempRow), c.temperature) << c.reply;
        EXPECT_EQ(d.unknown.find("METAR"), std::string::npos) << c.reply;
    }
}

TEST(MetarForms, TrendIsNotTheCurrentWeather)
{
    // From RMK, BECMG, TEMPO or NOSIG on nothing is decoded, whatever it
    // holds; a later visibility or present weather before them is not
    // taken either.
    struct Case {
        const char* report;
        const char* metric;
    } const cases[] = {
        {"KXYZ 9999 FEW020 TEMPO 2000 BR OVC002",
         " | ? | ? | Few clouds | None | ? | 10.0 kilometers | ? | ?"},
        {"KXYZ 9999 FEW020 BECMG 2000 BR OVC002 27015KT 10/05 Q1000",
         " | ? | ? | Few clouds | None | ? | 10.0 kilometers | ? | ?"},
        {"KXYZ 9999 FEW020 NOSIG RMK 28/17", " | ? | ? | Few clouds | None | ? | "
                                             "10.0 kilometers | ? | ?"},
        {"KXYZ RMK 9999 FEW020", " | ? | ? | ? | ? | ? | ? | ? | ?"},
        // Only the whole word ends the observation.
        {"KXYZ 9999 TEMPOS FEW020", " | ? | ? | Few clouds | None | ? | 10.0 kilometers | ? | ?"},
        {"KXYZ 0800 9999 FG BR", " | ? | ? | No Information | Moderate fog | ? | "
                                 "0.8 kilometers | ? | ?"},
        {"KXYZ 1 1/2SM 3SM", " | ? | ? | No Information | None | ? | 2.4 kilometers | ? | ?"},
    };
    for (const Case& c : cases) {
        Decoded d = decode("KXYZ", std::string("\n") + c.report, true);
        EXPECT_EQ(d.rows, c.metric) << c.report;
    }
    EXPECT_EQ(decode("KXYZ", "\nKXYZ 9999 FEW020 TEMPO 2000 BR OVC002", true).unknown,
              "TEMPO, 2000, BR, OVC002");
    EXPECT_EQ(decode("KXYZ", "\nKXYZ 1 1/2SM 3SM", true).unknown, "3SM");
    EXPECT_EQ(decode("KXYZ", "\nKXYZ 3SM 1 1/2SM", true).unknown, "1 1/2SM");
}

TEST(MetarForms, SplitVisibilityIsOneGroupOnlyWhenItReadsAsOne)
{
    // "1 1/2SM" is one visibility; a lone digit before anything else, or
    // two spaces or a line break between the two, leaves two groups.
    struct Case {
        const char* report;
        const char* vis;
        const char* unknown;
    } const cases[] = {
        {"KXYZ 1 1/2SM", "1.5 miles", ""},
        {"KXYZ 2 1/4SM", "2.2 miles", ""},
        {"KXYZ 1  1/2SM", "0.5 miles", "1"},
        {"KXYZ 1\n1/2SM", "0.5 miles", "1"},
        {"KXYZ 1 1/0SM", "?", "1 1/0SM"},
        {"KXYZ 1 10SM", "10.0 miles", "1"},
        {"KXYZ 12 1/2SM", "0.5 miles", "12"},
        {"KXYZ 1 M1/4SM", "0.0 miles", "1"},
        {"KXYZ 1 1/2SMX", "?", "1, 1/2SMX"},
        {"KXYZ 1 ", "?", "1"},
        {"KXYZ 1", "?", "1"},
    };
    for (const Case& c : cases) {
        Decoded d = decode("KXYZ", std::string("\n") + c.report, false);
        EXPECT_EQ(row(d, kVisRow), c.vis) << c.report;
        EXPECT_EQ(d.unknown, c.unknown) << c.report;
    }
}
