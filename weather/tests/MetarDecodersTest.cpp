// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/WWeather.h"
#include "weather/tests/TzGuard.h"

namespace
{

// A record with updating cleared, as the view has it after a report.
struct Record {
    // Must stay above weather, which takes its address: members are constructed in the order of
    // declaration and destroyed in reverse, so prefs outlives weather.
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    WWeather weather{&prefs, nullptr};
    Record() { weather.updating = false; }
};

// Runs a decoder on a writable copy of the group, because a decoder may change its text, as
// metar_tok_temp does. The copy is gone on return, so a test of such a change has to call the
// decoder directly.
bool offer(bool (*decoder)(WWeather*, char*), WWeather& w, const char* group)
{
    std::string text(group);
    return decoder(&w, text.data());
}

} // namespace

// The hour wraps at midnight in both directions and the day is dropped. 23:00 two hours ahead is
// hour 25, so 1:00 am; 02:00 five hours behind is hour -3, so 21 or 9:00 pm. Hours 0 and 12 are
// both written as 12.
TEST(MetarTokTime, LocalTimeInSeveralZones)
{
    // POSIX zone strings: "XXX-2" is two hours ahead of UTC, "XXX5" five
    // hours behind.
    struct Case {
        const char* zone;
        const char* group;
        const char* expected;
    } const cases[] = {
        {"UTC0", "121651Z", "4:51 pm"},     {"UTC0", "120000Z", "12:00 am"},
        {"UTC0", "120905Z", "9:05 am"},     {"XXX-2", "232300Z", "1:00 am"},
        {"XXX-2", "231000Z", "12:00 pm"},   {"XXX5", "030200Z", "9:00 pm"},
        {"XXX5", "031500Z", "10:00 am"},    {"XXX-5:30", "010000Z", "5:00 am"},
        {"XXX-5:30", "012000Z", "1:00 am"}, {"XXX9:30", "010300Z", "6:00 pm"},
        {"XXX-14", "012359Z", "1:59 pm"},   {"XXX12", "010000Z", "12:00 pm"},
    };
    for (const Case& c : cases) {
        // The zone has to be in place before the decoder runs, since the decoder itself turns the
        // time into local text.
        TzGuard tz(c.zone);
        Record r;
        ASSERT_TRUE(offer(metar_tok_time, r.weather, c.group)) << c.group;
        EXPECT_STREQ(r.weather.timeStr, c.expected) << c.zone << " " << c.group;
        EXPECT_STREQ(r.weather.GetTimeStr(), c.expected);
    }
}

// Five or seven digits, a missing or lower-case Z, a character after the Z and a letter among the
// digits are all refused. One record serves all the groups, so a refused group that wrote a time
// would show in the checks that follow.
TEST(MetarTokTime, RejectsOtherGroups)
{
    TzGuard tz("UTC0");
    Record r;
    for (const char* group : {"12165Z", "1216511Z", "121651", "121651z", "121651ZZ", "A21651Z"}) {
        EXPECT_FALSE(offer(metar_tok_time, r.weather, group)) << group;
        EXPECT_STREQ(r.weather.timeStr, "");
    }
}

TEST(MetarTokTime, InvalidHourStaysWithinTheClock)
{
    TzGuard tz("UTC0");
    Record r;
    // The group is accepted on its shape alone: two digits are enough for an hour, and the range
    // is handled by wrapping, 99 - 4 * 24 = 3.
    ASSERT_TRUE(offer(metar_tok_time, r.weather, "019930Z"));
    EXPECT_STREQ(r.weather.timeStr, "3:30 am"); // hour 99 is 3 o'clock four days on
}

// An M before a number is its minus sign, for each half separately; M00 is plain 0.
TEST(MetarTokTemp, SignedPairs)
{
    struct Case {
        const char* group;
        int32 temp, dew;
    } const cases[] = {
        {"28/17", 28, 17}, {"02/M01", 2, -1}, {"M05/M10", -5, -10},
        {"00/00", 0, 0},   {"M00/M00", 0, 0},
    };
    for (const Case& c : cases) {
        Record r;
        ASSERT_TRUE(offer(metar_tok_temp, r.weather, c.group)) << c.group;
        EXPECT_EQ(r.weather.temp, c.temp) << c.group;
        EXPECT_EQ(r.weather.dew, c.dew) << c.group;
    }
    Record r;
    // A missing half has limits: after a temperature one to four slashes pass, before a dew point
    // two to four. So "/17", "28/////" and "//////10" fail, as do slashes with no number at all
    // and numbers of one or three digits.
    for (const char* group : {"/17", "28/1", "285/17", "28/17/", "M28/M", "28-17", "28/////",
                              "/////", "////", "//////10", "M/10", "28/M", "/", "28/1/"}) {
        EXPECT_FALSE(offer(metar_tok_temp, r.weather, group)) << group;
        // Checked for both halves, since "28/1" has a readable temperature: a refused group must
        // not leave half of itself behind.
        EXPECT_EQ(r.weather.temp, kBlankValue) << group;
        EXPECT_EQ(r.weather.dew, kBlankValue) << group;
    }
}

TEST(MetarTokTemp, EitherHalfMayBeMissing)
{
    // The missing half is blank, also over a value an earlier group set.
    struct Case {
        const char* group;
        int32 temp, dew;
    } const cases[] = {
        {"25////", 25, kBlankValue}, {"M05////", -5, kBlankValue}, {"////10", kBlankValue, 10},
        {"15/", 15, kBlankValue},    {"M05/", -5, kBlankValue},    {"25///", 25, kBlankValue},
        {"25//", 25, kBlankValue},   {"///M03", kBlankValue, -3},  {"//10", kBlankValue, 10},
    };
    for (const Case& c : cases) {
        Record r;
        // Sets both values to 1 first. A decoder that merely skipped the missing half would leave
        // that 1 standing instead of the blank.
        ASSERT_TRUE(offer(metar_tok_temp, r.weather, "01/01"));
        ASSERT_TRUE(offer(metar_tok_temp, r.weather, c.group)) << c.group;
        EXPECT_EQ(r.weather.temp, c.temp) << c.group;
        EXPECT_EQ(r.weather.dew, c.dew) << c.group;
    }
}

// The decoder ends the temperature by writing a terminator over the slash. A caller that still
// needs the whole group afterwards must keep a copy.
TEST(MetarTokTemp, SplitsTheGroupInPlace)
{
    Record r;
    char group[] = "28/17";
    ASSERT_TRUE(metar_tok_temp(&r.weather, group));
    EXPECT_STREQ(group, "28");
}

// The codes do not rise with the amount of cloud: clear is 1, broken 2, scattered 3, few 4 and
// overcast 5. Vertical visibility counts as overcast. Height and cloud type must parse but do not
// change the code.
TEST(MetarTokSky, CoverCodes)
{
    struct Case {
        const char* group;
        int32 sky;
    } const cases[] = {
        {"CLR", 1},       {"BKN", 2},       {"SCT", 3},      {"FEW", 4},       {"OVC", 5},
        {"FEW020", 4},    {"BKN250", 2},    {"SKC", 1},      {"NSC", 1},       {"NCD", 1},
        {"VV002", 5},     {"VV///", 5},     {"BKN015CB", 2}, {"SCT030TCU", 3}, {"FEW///", 4},
        {"OVC012///", 5}, {"BKN//////", 2}, {"FEW///CB", 4},
    };
    for (const Case& c : cases) {
        Record r;
        ASSERT_TRUE(offer(metar_tok_sky, r.weather, c.group)) << c.group;
        EXPECT_EQ(r.weather.sky, c.sky) << c.group;
    }
    Record r;
    // A height is exactly three digits or three slashes, and CB or TCU can only follow a height,
    // so "BKNCB" fails. VV needs its height, the clear codes take none, and a cloud type without a
    // cover code is refused.
    for (const char* group : {"FEW02", "OVC0200", "CL", "SKC000", "VV", "VV02", "BKNCB", "BKN015C",
                              "BKN015CBX", "//////CB", "///TCU", "OVC//", "CLR///"})
        EXPECT_FALSE(offer(metar_tok_sky, r.weather, group)) << group;
    // 0 is the value of a sky that no group has set, which is why the codes start at 1.
    EXPECT_EQ(r.weather.sky, 0);
}

// Direction 0 is none, 1 is variable, and 2 to 17 are sixteen sectors of 22.5 degrees clockwise
// from north. The numbers follow (degrees + 11.25) / 22.5, truncated, modulo 16, plus 2: 11
// degrees gives 2, 12 gives 3, and 349 is back at 2. Degrees beyond 360 wrap, so 540 counts as
// 180. The speed is the steady wind, not the gust.
TEST(MetarTokWind, SpeedsAndSectorEdges)
{
    struct Case {
        const char* group;
        int32 dir, speed;
    } const cases[] = {
        {"19011KT", 10, 11}, {"19011G25KT", 10, 11},  {"190105KT", 10, 105}, {"VRB03KT", 1, 3},
        {"01105KT", 2, 5},   {"01205KT", 3, 5},       {"03305KT", 3, 5},     {"03405KT", 4, 5},
        {"05605KT", 4, 5},   {"05705KT", 5, 5},       {"07805KT", 5, 5},     {"07905KT", 6, 5},
        {"10105KT", 6, 5},   {"10205KT", 7, 5},       {"12305KT", 7, 5},     {"12405KT", 8, 5},
        {"14605KT", 8, 5},   {"14705KT", 9, 5},       {"16805KT", 9, 5},     {"16905KT", 10, 5},
        {"19105KT", 10, 5},  {"19205KT", 11, 5},      {"21305KT", 11, 5},    {"21405KT", 12, 5},
        {"23605KT", 12, 5},  {"23705KT", 13, 5},      {"25805KT", 13, 5},    {"25905KT", 14, 5},
        {"28105KT", 14, 5},  {"28205KT", 15, 5},      {"30305KT", 15, 5},    {"30405KT", 16, 5},
        {"32605KT", 16, 5},  {"32705KT", 17, 5},      {"34805KT", 17, 5},    {"34905KT", 2, 5},
        {"36005KT", 2, 5},   {"00005KT", 2, 5},       {"00000KT", 0, 0},     {"37005KT", 2, 5},
        {"54005KT", 10, 5},  {"27015G105KT", 14, 15},
    };
    for (const Case& c : cases) {
        Record r;
        ASSERT_TRUE(offer(metar_tok_wind, r.weather, c.group)) << c.group;
        EXPECT_EQ(r.weather.windDir, c.dir) << c.group;
        EXPECT_EQ(r.weather.windSpeed, c.speed) << c.group;
    }
    Record r;
    // A speed has two or three digits and a gust at least two, P takes exactly two, and the group
    // ends with one complete unit. Unmeasured parts keep their width as well: five slashes or five
    // M pass, four or six do not.
    for (const char* group :
         {"1901KT",  "1901105KT", "19011G2KT",  "VRB3KT",     "19011KTS", "19011G25", "VAR03KT",
          "05005MP", "05005KPH",  "05005MPSKT", "05005",      "09010G20", "280P9KT",  "280P999KT",
          "280PKT",  "//////KT",  "////KT",     "/////G//KT", "MMMMKT",   "000/KT"})
        EXPECT_FALSE(offer(metar_tok_wind, r.weather, group)) << group;
    EXPECT_EQ(r.weather.windSpeed, kBlankValue);
}

// Gusts are converted like speeds: 10 MPS is 19.44 + 0.5, truncated to 19, and 20 KMH is 10.80 +
// 0.5, truncated to 11.
TEST(MetarTokWind, GustsInKnots)
{
    // The gusts in whole knots, in the unit of the group; a calm or an
    // unknown wind has none; GP99 is 100 knots or more.
    struct Case {
        const char* group;
        int32 gust;
        bool above;
    } const cases[] = {
        {"19011KT", kBlankValue, false},    {"19011G25KT", 25, false},
        {"27015G105KT", 105, false},        {"28045GP99KT", 100, true},
        {"33005G10MPS", 19, false},         {"27010G20KMH", 11, false},
        {"VRB04G11KT", 11, false},          {"00000G10KT", kBlankValue, false},
        {"MMM10G20KT", kBlankValue, false}, {"/////KT", kBlankValue, false},
    };
    for (const Case& c : cases) {
        Record r;
        // Leaves a gust of 40 behind, so the cases without a gust pass only if the decoder blanks
        // the old one.
        ASSERT_TRUE(offer(metar_tok_wind, r.weather, "19011G40KT"));
        ASSERT_TRUE(offer(metar_tok_wind, r.weather, c.group)) << c.group;
        EXPECT_EQ(r.weather.windGust, c.gust) << c.group;
        EXPECT_EQ(r.weather.gustAbove, c.above) << c.group;
    }
}

// The wind group has to come first, as it decides whether the range is kept. The range is stored
// as given, so from can be greater than to when it passes through north, as in 300 to 10. 360 is
// stored as 0.
TEST(MetarTokWindVar, RangeOfTheWindBeforeIt)
{
    // The range belongs to a wind that blows from a direction; the next
    // wind group drops it.
    struct Case {
        const char* wind;
        const char* range;
        int32 from, to;
    } const cases[] = {
        {"24015KT", "240V300", 240, 300},
        {"33005G10MPS", "300V010", 300, 10},
        {"01005KT", "350V360", 350, 0},
        {"00000KT", "240V300", kBlankValue, kBlankValue},
        {"VRB03KT", "240V300", kBlankValue, kBlankValue},
        {"/////KT", "240V300", kBlankValue, kBlankValue},
    };
    for (const Case& c : cases) {
        Record r;
        ASSERT_TRUE(offer(metar_tok_wind, r.weather, c.wind)) << c.wind;
        // The decoder also returns true for a range it does not keep: after a calm, variable or
        // unknown wind the group is recognised but both ends stay blank.
        ASSERT_TRUE(offer(metar_tok_wind_var, r.weather, c.range)) << c.range;
        EXPECT_EQ(r.weather.windFrom, c.from) << c.wind << " " << c.range;
        EXPECT_EQ(r.weather.windTo, c.to) << c.wind << " " << c.range;
        // The same wind once more, with no range after it, must clear the range just set.
        ASSERT_TRUE(offer(metar_tok_wind, r.weather, c.wind));
        EXPECT_EQ(r.weather.windFrom, kBlankValue) << c.wind;
    }
    Record r;
    for (const char* group : {"240V30", "240V3000", "24V300", "240X300", "240V300KT", "VRBV300"})
        EXPECT_FALSE(offer(metar_tok_wind_var, r.weather, group)) << group;
}

// P adds one before the unit is converted: P49MPS is 50 * 1.943844 + 0.5, truncated to 97, where
// 49 would give 95. A P on the gust leaves windAbove alone. Without a direction a speed of 10 is
// unknown, yet a speed of 00 is still calm.
TEST(MetarTokWind, NotMeasuredCalmAndMoreThan)
{
    // A wind that was not measured is not known, also over a wind an
    // earlier group set; no wind is calm (speed 0) from whichever
    // direction; P99 is 100 knots or more.
    struct Case {
        const char* group;
        int32 dir, speed;
        bool above;
    } const cases[] = {
        {"/////KT", 0, kBlankValue, false},
        {"000//KT", 0, kBlankValue, false},
        {"MMMMMKT", 0, kBlankValue, false},
        {"/////MPS", 0, kBlankValue, false},
        {"VRB//KT", 0, kBlankValue, false},
        {"///10KT", 0, kBlankValue, false},
        {"MMM10G20KT", 0, kBlankValue, false},
        {"00000KT", 0, 0, false},
        {"VRB00KT", 0, 0, false},
        {"///00KT", 0, 0, false},
        {"280P99KT", 14, 100, true},
        {"280P49MPS", 14, 97, true},
        {"28045GP99KT", 14, 45, false},
        {"VRBP99KT", 1, 100, true},
    };
    for (const Case& c : cases) {
        Record r;
        // Sets direction 10, speed 100 and windAbove, so each case has to replace or clear all
        // three.
        ASSERT_TRUE(offer(metar_tok_wind, r.weather, "190P99KT"));
        ASSERT_TRUE(offer(metar_tok_wind, r.weather, c.group)) << c.group;
        EXPECT_EQ(r.weather.windDir, c.dir) << c.group;
        EXPECT_EQ(r.weather.windSpeed, c.speed) << c.group;
        EXPECT_EQ(r.weather.windAbove, c.above) << c.group;
    }
}

// M, less than, gives 0.001 whatever the fraction, which keeps it apart from a true 0. P is
// accepted and dropped, so P6SM is 6. Whole miles and a fraction come as one text with a single
// blank between them.
TEST(MetarTokVis, MilesAndFractions)
{
    struct Case {
        const char* group;
        double vis;
    } const cases[] = {
        {"10SM", 10.0},  {"3SM", 3.0},       {"0SM", 0.0},       {"1/2SM", 0.5},
        {"1/4SM", 0.25}, {"1/16SM", 0.0625}, {"M1/4SM", 0.001},  {"1/8SM", 0.125},
        {"3/4SM", 0.75}, {"5/8SM", 0.625},   {"3/16SM", 0.1875}, {"M1/8SM", 0.001},
        {"P6SM", 6.0},   {"1 1/2SM", 1.5},   {"2 1/4SM", 2.25},  {"1 3/4SM", 1.75},
        {"25SM", 25.0},  {"M3/4SM", 0.001},
    };
    for (const Case& c : cases) {
        Record r;
        ASSERT_TRUE(offer(metar_tok_vis, r.weather, c.group)) << c.group;
        EXPECT_DOUBLE_EQ(r.weather.vis, c.vis) << c.group;
        // The same decoder sets the sky for CAVOK, so a visibility in miles must be seen to leave
        // it alone.
        EXPECT_EQ(r.weather.sky, 0) << c.group;
    }
    Record r;
    // The zero denominator is refused by shape, before any division. M needs a fraction, whole
    // miles before a fraction have one digit, as has the numerator, and metres have exactly four
    // digits.
    for (const char* group :
         {"10SMX",    "100SM",    "1/SM",    "M2SM",     "1/0SM",  "1 1/0SM", "999",
          "99999",    "4000X",    "4000NNE", "9999SM",   "CAVOKS", "P6",      "PSM",
          "M1 1/2SM", "10 1/2SM", "1 2SM",   "1  1/2SM", "12/4SM", "1/100SM", "////"})
        EXPECT_FALSE(offer(metar_tok_vis, r.weather, group)) << group;
    EXPECT_EQ(r.weather.vis, kBlankReal);
}

TEST(MetarTokVis, MetresAndCavokAreStoredInMiles)
{
    // 9999 is ten kilometres or more; a compass point or NDV after the
    // metres tells a direction and changes nothing. CAVOK is ten kilometres
    // and a clear sky.
    struct Case {
        const char* group;
        double metres;
        int32 sky;
    } const cases[] = {
        {"9999", 10000, 0},  {"9999NDV", 10000, 0}, {"0800", 800, 0}, {"4000NE", 4000, 0},
        {"3500E", 3500, 0},  {"0050NW", 50, 0},     {"0000", 0, 0},   {"9000S", 9000, 0},
        {"1500SW", 1500, 0}, {"CAVOK", 10000, 1},
    };
    for (const Case& c : cases) {
        Record r;
        ASSERT_TRUE(offer(metar_tok_vis, r.weather, c.group)) << c.group;
        // One mile is 1609.344 metres, so 0800 is stored as about 0.497. 9999 is taken as 10000
        // metres, about 6.2137 miles.
        EXPECT_DOUBLE_EQ(r.weather.vis, c.metres / 1609.344) << c.group;
        EXPECT_EQ(r.weather.sky, c.sky) << c.group;
    }
}

// 8 and 9 KMH lie on either side of a rounding step: 4.32 + 0.5 truncates to 4, 4.86 + 0.5 to 5. A
// wind of 1 in either unit does not round down to calm, so "00001KMH" keeps direction 2, while
// "00000KMH" has direction 0.
TEST(MetarTokWind, MetresPerSecondAndKilometresPerHourBecomeKnots)
{
    // Rounded to the nearest knot: v * 1.943844 + 0.5 and v / 1.852 + 0.5,
    // truncated; the direction then as for a KT group.
    struct Case {
        const char* group;
        int32 dir, speed;
    } const cases[] = {
        {"05005MPS", 4, 10},    {"00000MPS", 0, 0},      {"36001MPS", 2, 2},
        {"13002MPS", 8, 4},     {"33005G10MPS", 17, 10}, {"VRB02MPS", 1, 4},
        {"270100MPS", 14, 194}, {"19004MPS", 10, 8},     {"00001MPS", 2, 2},
        {"27010KMH", 14, 5},    {"27009KMH", 14, 5},     {"27008KMH", 14, 4},
        {"VRB05KMH", 1, 3},     {"18030G50KMH", 10, 16}, {"00001KMH", 2, 1},
        {"00000KMH", 0, 0},     {"090100KMH", 6, 54},
    };
    for (const Case& c : cases) {
        Record r;
        ASSERT_TRUE(offer(metar_tok_wind, r.weather, c.group)) << c.group;
        EXPECT_EQ(r.weather.windDir, c.dir) << c.group;
        EXPECT_EQ(r.weather.windSpeed, c.speed) << c.group;
    }
}

TEST(MetarTokPres, InchesAndHectopascals)
{
    Record r;
    // The last two digits are hundredths of an inch.
    ASSERT_TRUE(offer(metar_tok_pres, r.weather, "A3002"));
    EXPECT_DOUBLE_EQ(r.weather.pres, 30.02);
    // Goes into the same record, so a later pressure group must replace the earlier one; the
    // leftover 30.02 would fail the tolerance below.
    ASSERT_TRUE(offer(metar_tok_pres, r.weather, "Q1013"));
    EXPECT_DOUBLE_EQ(r.weather.pres, 1013 * 0.02963742);
    EXPECT_NEAR(r.weather.pres, 30.0227, 1e-4);
    // Four digits must follow an upper-case A or Q, with nothing after them.
    for (const char* group : {"A30021", "A300", "Q101", "B3002", "a3002", "QFE986"})
        EXPECT_FALSE(offer(metar_tok_pres, r.weather, group)) << group;
}

// With no descriptor the sign sets the qualifier: 2 for minus, 3 for none, 4 for plus, while VC
// gives 1. A descriptor takes its place, so "-SHRA" is 10 and "+TSRA" is 8, and the sign is lost.
// A funnel cloud is 21, but with TS before it the condition becomes 22.
TEST(MetarTokCond, QualifierAndPhenomenon)
{
    struct Case {
        const char* group;
        int32 cond, qual;
        const char* phrase;
    } const cases[] = {
        {"RA", 2, 3, "Moderate rain"},
        {"-RA", 2, 2, "Light rain"},
        {"+SN", 3, 4, "Heavy snow"},
        {"BR", 10, 3, "Moderate mist"},
        {"-SHRA", 2, 10, "Rain showers"},
        {"+TSRA", 2, 8, "Thunderstorm"},
        {"VCFG", 11, 1, "Fog in the vicinity"},
        {"FZFG", 11, 12, "Freezing fog"},
        {"MIFG", 11, 5, "Shallow fog"},
        {"+FC", 21, 4, "Thick funnel cloud"},
        {"FC", 21, 3, "Moderate funnel cloud"},
        {"TS+FC", 22, 8, "Thunderous tornado"},
        {"-SN", 3, 2, "Light snow"},
        {"BCFG", 11, 6, "Patches of fog"},
        {"PRFG", 11, 7, "Partial fog"},
        {"BLSN", 3, 9, "Blowing snowfall"},
        {"DRSN", 3, 11, "Drifting snow"},
        {"SHSN", 3, 10, "Snow showers"},
        {"PO", 23, 3, "Moderate dust whirls"},
        {"-SS", 19, 2, "Light standstorm"},
        {"PRSS", 19, 7, "Partual sandstorm"},
        {"PRSN", 3, 7, "Partial snowfali"},
        {"SHVA", 13, 10, "Showers of volcanic ash "},
        {"MIIC", 5, 5, "??"},
    };
    for (const Case& c : cases) {
        Record r;
        ASSERT_TRUE(offer(metar_tok_cond, r.weather, c.group)) << c.group;
        EXPECT_EQ(r.weather.cond, c.cond) << c.group;
        EXPECT_EQ(r.weather.condQual, c.qual) << c.group;
        EXPECT_STREQ(r.weather.GetCondStr(), c.phrase) << c.group;
    }
    Record r;
    // A descriptor or a sign needs a phenomenon after it, a sign cannot come last or stand before
    // VC, and two phenomena in one group, as in "RASN", are refused.
    for (const char* group : {"VCSH", "VCTS", "TS", "SHRA+", "RASN", "-", "+", "XX", "-VCSHRA"})
        EXPECT_FALSE(offer(metar_tok_cond, r.weather, group)) << group;
    // Both fields are still 0, the state of a fresh record, after all the refused groups.
    EXPECT_EQ(r.weather.cond, 0);
    EXPECT_EQ(r.weather.condQual, 0);
}
