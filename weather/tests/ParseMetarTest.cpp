// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/UnknownGroup.h"
#include "weather/WWeather.h"
#include "weather/tests/GuardedText.h"
#include "weather/tests/TzGuard.h"

namespace
{

// Feeds hand-written METAR replies to parse_metar and checks the decoded fields, the groups listed
// as unknown on stdout, and the use of the record's lock. Record pairs fresh settings with a fresh
// WWeather, and its Parse decodes one reply and hands back the captured output. Fields a report
// does not carry keep their values, so tests that need blanks use a new Record or call BlankInfo,
// while others decode twice into one to see what stays.
struct Record {
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    WWeather weather{&prefs, nullptr};
    explicit Record(bool metric = true)
    {
        prefs.opMetric = metric;
        weather.updating = false;
        // This is a setting outside the record, so it is made for each Record and does not depend
        // on which test ran before.
        set_unknown_group_output(UnknownGroupOutput::Listed);
    }
    // Decodes a copy of `reply` and returns what went to stdout.
    std::string Parse(const char* station, const std::string& reply)
    {
        std::string text = reply;
        testing::internal::CaptureStdout();
        parse_metar(&weather, station, text.data());
        return testing::internal::GetCapturedStdout();
    }
};

// The blank line ends the report, which keeps the closing tag from being read as a group.
const char kReport[] =
    "<html><pre>\nKXYZ 121651Z 19011KT 10SM FEW020 BKN250 28/17 A3002 RMK AO2\n\n</pre>";

// Codes are blank at 0, but the measured values need special blanks, because 0 is a real
// temperature or wind speed.
void expect_blank(const WWeather& w)
{
    EXPECT_STREQ(w.timeStr, "");
    EXPECT_EQ(w.temp, kBlankValue);
    EXPECT_EQ(w.dew, kBlankValue);
    EXPECT_EQ(w.sky, 0);
    EXPECT_EQ(w.cond, 0);
    EXPECT_EQ(w.condQual, 0);
    EXPECT_EQ(w.windDir, 0);
    EXPECT_EQ(w.windSpeed, kBlankValue);
    EXPECT_EQ(w.vis, kBlankReal);
    EXPECT_EQ(w.pres, kBlankReal);
    EXPECT_EQ(w.hum, kBlankValue);
}

} // namespace

TEST(ParseMetar, WorkedExampleImperial)
{
    // The report time is in UTC and `timeStr` is local, so 1651Z reads "4:51 pm" only with the
    // zone fixed.
    TzGuard tz("UTC0");
    Record r(false);
    std::string out = r.Parse("KXYZ", kReport);
    const WWeather& w = r.weather;
    EXPECT_STREQ(w.timeStr, "4:51 pm");
    EXPECT_EQ(w.windDir, 10);
    EXPECT_EQ(w.windSpeed, 11);
    EXPECT_DOUBLE_EQ(w.vis, 10.0);
    EXPECT_EQ(w.sky, 2); // the last sky group wins
    EXPECT_EQ(w.temp, 82);
    EXPECT_EQ(w.dew, 62);
    EXPECT_DOUBLE_EQ(w.pres, 30.02);
    EXPECT_EQ(w.hum, 51);
    EXPECT_EQ(out, "unknown metar token \"RMK\"\nunknown metar token \"AO2\"\n");
}

TEST(ParseMetar, WorkedExampleMetric)
{
    TzGuard tz("UTC0");
    Record r(true);
    r.Parse("KXYZ", kReport);
    const WWeather& w = r.weather;
    EXPECT_EQ(w.temp, 28);
    EXPECT_EQ(w.dew, 17);
    // 11 knots are 20.37 km/h, cut to 20. The imperial record keeps the 11.
    EXPECT_EQ(w.windSpeed, 20);
    EXPECT_DOUBLE_EQ(w.vis, 10 * 1.609344);
    EXPECT_DOUBLE_EQ(w.pres, 30.02 * 25.4);
    EXPECT_NEAR(w.pres, 762.508, 1e-9);
    EXPECT_EQ(w.hum, 51);
}

TEST(ParseMetar, HumidityFromTemperatureAndDewPoint)
{
    struct Case {
        const char* group;
        int32 hum;
    } const cases[] = {
        {"20/10", 52},   {"30/20", 55},  {"00/M05", 68},
        {"M10/M12", 85}, {"15/15", 100}, {"28/17", 51},
    };
    for (const Case& c : cases) {
        Record r;
        // The line feed matters: the station code is looked for at the start of a line.
        r.Parse("KXYZ", std::string("\nKXYZ ") + c.group);
        EXPECT_EQ(r.weather.hum, c.hum) << c.group;
    }
}

TEST(ParseMetar, DewPointEqualToTheTemperatureIsFullHumidity)
{
    // Every temperature a group can hold, from M99 to 99.
    for (int t = -99; t <= 99; t++) {
        // Room for the longest value, "M99", and its terminator.
        char value[4];
        snprintf(value, sizeof(value), "%s%02d", t < 0 ? "M" : "", t < 0 ? -t : t);
        Record r;
        r.Parse("KXYZ", std::string("\nKXYZ ") + value + "/" + value);
        EXPECT_EQ(r.weather.hum, 100) << value;
    }
}

TEST(ParseMetar, AbsurdDewPointDoesNotOverflowHumidity)
{
    Record r;
    r.Parse("KXYZ", "\nKXYZ M99/99");
    // A dew point far above the temperature gives a percentage too large for int32. The result is
    // held at the maximum, since converting such a floating-point value directly is undefined.
    EXPECT_EQ(r.weather.hum, INT32_MAX);
}

TEST(ParseMetar, ImperialTemperatureTruncatesTowardsZero)
{
    // The product is cut before 32 is added. M03 gives -5.4, cut to -5, so 27; cutting the final
    // 26.6 would give 26. Likewise 17 gives 30.6, cut to 30, so 62.
    struct Case {
        const char* group;
        int32 temp, dew;
    } const cases[] = {{"20/17", 68, 62}, {"M03/M10", 27, 14}, {"M01/M40", 31, -40}};
    for (const Case& c : cases) {
        Record r(false);
        r.Parse("KXYZ", std::string("\nKXYZ ") + c.group);
        EXPECT_EQ(r.weather.temp, c.temp) << c.group;
        EXPECT_EQ(r.weather.dew, c.dew) << c.group;
    }
}

TEST(ParseMetar, ReplyWithoutTheStationChangesNothing)
{
    for (const char* reply : {"", "AKXYZ 28/17", "\nKABC 121651Z 19011KT", "\nKXY",
                              "METAR  KXYZ 28/17", "SPECIKXYZ 28/17", "\nMETAR KXY"}) {
        Record r;
        r.weather.temp = 7;
        EXPECT_EQ(r.Parse("KXYZ", reply), "") << reply;
        EXPECT_EQ(r.weather.temp, 7) << reply;
        // parse_metar must give the lock back when it finds no report, too. The test takes the
        // lock to find out, then releases it.
        EXPECT_EQ(r.weather.sem.get(), B_OK) << "the lock was left taken";
        r.weather.sem.rel();
    }
}

TEST(ParseMetar, OnlyTheFirstReportOfTheStationIsDecoded)
{
    Record r;
    // The blank lines separate three reports: KABC is skipped, the first KXYZ is decoded and the
    // second is ignored.
    r.Parse("KXYZ", "\nKABC 11/01\n\nKXYZ 10/05 A3002\n\nKXYZ 20/15 A2992\n");
    EXPECT_EQ(r.weather.temp, 10);
    EXPECT_NEAR(r.weather.pres, 30.02 * 25.4, 1e-9);

    // Without a blank line the report runs to the end of the reply, and
    // whatever follows comes out as groups.
    Record uncut;
    // A single line feed only separates groups, so the second KXYZ is listed as unknown. With the
    // tag attached, "20/15</pre>" is no temperature, and 10 stays.
    std::string out = uncut.Parse("KXYZ", "\nKXYZ 10/05 A3002\nKXYZ 20/15</pre>");
    EXPECT_EQ(uncut.weather.temp, 10);
    EXPECT_EQ(out, "unknown metar token \"KXYZ\"\nunknown metar token \"20/15</pre>\"\n");
}

TEST(ParseMetar, SeparatorsAreSpacesAndLineFeedsOnly)
{
    Record r;
    // The carriage return sticks to 28/17 and the tab to A3002, so neither decodes. Repeated
    // spaces make no empty groups, and OVC010 after the line feed still counts.
    std::string out = r.Parse("KXYZ", "\nKXYZ   28/17\r\n\tA3002  FEW020\nOVC010 ");
    EXPECT_EQ(r.weather.temp, kBlankValue);
    EXPECT_EQ(r.weather.sky, 5);
    EXPECT_EQ(out, "unknown metar token \"28/17\\r\"\nunknown metar token \"\\tA3002\"\n");
}

TEST(ParseMetar, UnknownGroupsAreEscapedAndCut)
{
    // A hostile reply: a terminal escape sequence and a group of 100 KB
    // before a group that still decodes.
    Record r;
    std::string out =
        r.Parse("KXYZ", "\nKXYZ \x1b]0;x\x07\x1b[2J " + std::string(100000, 'X') + " 28/17");
    EXPECT_EQ(r.weather.temp, 28);
    // The escape bytes come out as readable text, so they cannot act on a terminal. The long group
    // is cut to 64 characters and marked with dots, and 28/17 after it still decodes.
    EXPECT_EQ(out, "unknown metar token \"\\x1b]0;x\\x07\\x1b[2J\"\n"
                   "unknown metar token \"" +
                       std::string(64, 'X') + "\"...\n");
}

TEST(ParseMetar, LastSkyGroupAndFirstPresentWeatherWin)
{
    // The report lists the dominant weather first: -RA BR is rain with
    // mist, not mist.
    Record r;
    std::string out = r.Parse("KXYZ", "\nKXYZ -RA BR BKN020 FEW250");
    EXPECT_EQ(r.weather.cond, 2);
    EXPECT_EQ(r.weather.condQual, 2);
    EXPECT_STREQ(r.weather.GetCondStr(), "Light rain");
    // FEW250 is the last sky group, hence 4. BKN020 was decoded and then overwritten, so it is not
    // listed as unknown, while BR is.
    EXPECT_EQ(r.weather.sky, 4);
    EXPECT_EQ(out, "unknown metar token \"BR\"\n");
}

TEST(ParseMetar, SecondReportConvertsOnlyWhatItDelivers)
{
    Record r;
    r.Parse("KXYZ", "\nKXYZ 19011KT 10SM 28/17 A3002");
    r.Parse("KXYZ", "\nKXYZ 22/12");
    // The stored 16.09 km must not be converted again by the second report, which would make it
    // 25.9.
    EXPECT_DOUBLE_EQ(r.weather.vis, 10 * 1.609344);
    EXPECT_DOUBLE_EQ(r.weather.pres, 30.02 * 25.4);
    EXPECT_EQ(r.weather.windSpeed, 20);
    EXPECT_EQ(r.weather.temp, 22);
}

TEST(ParseMetar, MissingTemperatureKeepsHumidityBlank)
{
    Record r;
    r.Parse("KXYZ", "\nKXYZ 28/17");
    ASSERT_EQ(r.weather.hum, 51);
    // Needed because a report without a temperature would otherwise leave the old 28 and 51 in
    // place.
    r.weather.BlankInfo();
    r.Parse("KXYZ", "\nKXYZ 19011KT A3002");
    EXPECT_EQ(r.weather.hum, kBlankValue);
    EXPECT_EQ(r.weather.temp, kBlankValue);
}

TEST(ParseMetar, ReplyEndingAtTheKeyIsNotReadPast)
{
    // Each reply ends where the readable memory ends.
    for (const char* reply : {"\nKXYZ", "x\nKXYZ", "\nKXYZ ", "\nKXYZ 2", "\nKXYZ 28/17", "\n",
                              "\nKXY", "\nKXYZ 28/17\n", "\nKXYZ 28/17\n\n"}) {
        GuardedText text(reply);
        ASSERT_NE(text.get(), nullptr);
        Record r;
        testing::internal::CaptureStdout();
        // Calls parse_metar directly: Parse would copy the reply into a string and lose the
        // guarded end.
        parse_metar(&r.weather, "KXYZ", text.get());
        std::string out = testing::internal::GetCapturedStdout();
        if (std::string(reply).find("28/17") != std::string::npos)
            EXPECT_EQ(r.weather.temp, 28) << reply;
        else
            expect_blank(r.weather);
    }
}

TEST(ParseMetar, RealReportsDecode)
{
    TzGuard tz("UTC0");
    Record r;
    std::string out = r.Parse(
        "CYVM", "\nCYVM 272222Z AUTO 00000KT 1 1/2SM -SN OVC017 M20/M22 A2942 RMK SLP966\n");
    EXPECT_STREQ(r.weather.timeStr, "10:22 pm");
    EXPECT_EQ(r.weather.windDir, 0);
    EXPECT_EQ(r.weather.windSpeed, 0);
    EXPECT_DOUBLE_EQ(r.weather.vis, 1.5 * 1.609344); // 1 1/2SM: one and a half miles
    EXPECT_EQ(r.weather.cond, 3);
    EXPECT_EQ(r.weather.condQual, 2);
    EXPECT_EQ(r.weather.sky, 5);
    EXPECT_EQ(r.weather.temp, -20);
    EXPECT_EQ(r.weather.dew, -22);
    EXPECT_EQ(r.weather.hum, 83);
    // The "1" of "1 1/2SM" is missing from this list, so it was used together with the fraction
    // although a space separates them.
    EXPECT_EQ(out, "unknown metar token \"AUTO\"\n"
                   "unknown metar token \"RMK\"\nunknown metar token \"SLP966\"\n");
}

TEST(ParseMetar, ReadersUnderTheLockSeeWholeReports)
{
    // One thread decodes two reports in turn while another reads the
    // display strings under the lock, as the information window does: each
    // read sees one report whole.
    Record r;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        testing::internal::CaptureStdout();
        for (int i = 0; i < 2000; i++) {
            std::string reply = i % 2 ? "\nKXYZ 10/05 A3002 FEW020" : "\nKXYZ 20/15 A2992 OVC010";
            parse_metar(&r.weather, "KXYZ", reply.data());
        }
        (void)testing::internal::GetCapturedStdout();
        done = true;
    });
    int reads = 0;
    int torn = 0;
    // The second condition ensures at least one read even if the writer finishes first.
    while (!done || reads == 0) {
        ASSERT_EQ(r.weather.sem.get(), B_OK);
        // The texts are copied into strings while the lock is held, so the comparisons can be made
        // after its release.
        std::string temp = r.weather.GetTempStr();
        std::string pres = r.weather.GetPresStr();
        std::string sky = r.weather.GetSkyStr();
        r.weather.sem.rel();
        reads++;
        // Nothing has been decoded yet, which is not a mixed report.
        if (temp == "?")
            continue;
        // The literal is split because "C" is a hex digit and would otherwise be read as part of
        // the \xB0 escape.
        bool first = temp == "10 \xC2\xB0"
                             "C" &&
                     pres == "762.5 mmHg" && sky == "Few clouds";
        bool second = temp == "20 \xC2\xB0"
                              "C" &&
                      pres == "760.0 mmHg" && sky == "Overcast";
        torn += !(first || second);
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}
