// SPDX-License-Identifier: GPL-3.0-or-later
// Today's forecast products are in mixed case: their letters stay as
// written, the period names become labels in the case of the upper-case
// rules, and the "$$" line and everything before the zone line go.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/WWeather.h"

#include "weather/tests/ForecastRecord.h"

namespace
{

using Record = ForecastRecord;

std::string read_data(const char* name)
{
    std::ifstream in(std::string(NIMBOLO_WEATHER_TEST_DATA "/") + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string without_cr(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c != '\r')
            out += c;
    }
    return out;
}

std::string clean_mixed(const std::string& text)
{
    std::string copy = text;
    copy.resize(clean_forecast(copy.data(), copy.size(), ForecastCase::Mixed));
    return copy;
}

// The zone file of the NWS file server for MEZ023, cleaned.
const char kCoastalYork[] =
    "MEZ023-251500-Coastal York-Including the cities of Biddeford, Kennebunk, Saco, Kittery, "
    "and York 749 PM EST Thu Dec 24 2026\n"
    "\n"
    "WINTER WEATHER ADVISORY IN EFFECT FROM 7 AM TO 7 PM EST SATURDAY: \n"
    "\n"
    "Tonight: Clear. Lows in the lower 20s. Northwest winds 5 to 10 mph.\n"
    "Christmas day: Sunny. Highs in the mid 30s. Northwest winds around 10 mph.\n"
    "Friday night: Increasing clouds. Lows in the upper teens.\n"
    "Saturday: Snow. Snow accumulation of 2 to 4 inches. Highs around 30. Chance of snow near "
    "100 percent.\n"
    "Saturday night: Snow likely in the evening, then a chance of snow showers after midnight. "
    "Lows in the lower 20s. Chance of snow 60 percent.\n"
    "Sunday: Partly sunny. Highs in the mid 30s.\n"
    "Sunday night: Mostly cloudy. Lows around 20.\n"
    "Monday: Mostly sunny. Highs in the lower 30s.\n"
    "Monday night: Partly cloudy. Lows in the upper teens.\n"
    "Tuesday: Mostly sunny. Highs around 30.\n"
    "Tuesday night and wednesday: Mostly clear. Lows around 15. Highs in the upper 20s.";

} // namespace

TEST(MixedCaseForecast, TodaysZoneFile)
{
    // Expires line, WMO heading, product id and titles before the zone line;
    // no <PRE>; the product ends at the end of the file.
    const std::string file = read_data("mez023.txt");
    ASSERT_EQ(file.rfind("Expires:202612251500;;", 0), 0u) << "fixture missing";
    Record r;
    EXPECT_EQ(r.Extract("MEZ023", file), kCoastalYork);
    EXPECT_EQ(r.Extract("MEZ024", file), kForecastNotAvailable);
}

TEST(MixedCaseForecast, FileFormsGiveTheSameText)
{
    // Bare line feeds, the "$$" line without the blank line before it or
    // missing, trailing line ends: the same forecast.
    const std::string file = read_data("mez023.txt");
    const std::string lf = without_cr(file);
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string forms[] = {
        lf,
        replaced(file, "\r\n\r\n$$\r\n", "\r\n$$\r\n"),
        replaced(lf, "\n\n$$\n", "\n$$\n"),
        replaced(file, "\r\n\r\n$$\r\n", "\r\n\r\n"),
        replaced(lf, "\n\n$$\n", ""),
        replaced(file, "\r\n\r\n$$\r\n", "\r\n\r\n$$"),
        replaced(file, "$$\r\n", "$$\r\n\r\nMEZ024-251500-\r\nInterior York-\r\n"),
        "<html><body><pre>\n" + replaced(file, "$$\r\n", "$$\r\n</pre></body></html>\n"),
    };
    for (const std::string& form : forms) {
        Record r;
        EXPECT_EQ(r.Extract("MEZ023", form), kCoastalYork) << form;
    }
}

TEST(MixedCaseForecast, RealProducts)
{
    struct Case {
        const char* file;
        const char* zone;
        const char* start; // the cleaned text begins so
        const char* end;   // and ends so
    } const cases[] = {
        // Place names and headlines stay as written; a name that wraps is
        // joined.
        {"zfphfo-excerpt.txt", "HIZ029",
         "HIZ029-262315-Kauai North-Including Princeville, Hanalei, Na Pali State Park 1056 PM "
         "HST Fri Sep 25 2026\n\nWIND ADVISORY IN EFFECT FROM 6 AM SATURDAY TO 6 PM HST SUNDAY: "
         "\n\nRest of tonight: Breezy. Mostly cloudy with scattered showers. Lows 67 to 76. ",
         "Friday: Mostly sunny with isolated showers. Highs 71 to 87. East winds up to 10 mph. "
         "Chance of rain 20 percent."},
        // Without "$$" the product ends before the next zone line.
        {"zfphfo-excerpt.txt", "HIZ001",
         "HIZ001-262315-Niihau-1056 PM HST Fri Sep 25 2026\n\nWIND ADVISORY IN EFFECT FROM 6 AM "
         "SATURDAY TO 6 PM HST SUNDAY: \n\nRest of tonight: Mostly cloudy. Breezy.",
         "Friday: Windy. Partly sunny with scattered showers. Highs 79 to 85. Southeast winds 10 "
         "to 30 mph. Chance of rain 40 percent."},
        // Marine zones: the product id, title and synopsis are not shown.
        {"cwfaer.txt", "PKZ714",
         "PKZ714-020130-Resurrection Bay-350 AM AKST Wed Jan 1 2025\n\nToday: N wind 10 kt. Seas "
         "3 ft.\nTonight: N wind 10 kt. Seas 2 ft.\nThu: Variable wind less than 10 kt becoming N "
         "10 kt in the afternoon. Seas 2 ft.\nThu night: N wind 15 kt. Seas 3 ft.\n",
         "\nFri through sat: N wind 15 kt. Seas 3 ft.\nSun: N wind 10 kt. Seas 2 ft."},
        {"cwfaer.txt", "PKZ710",
         "PKZ710-020130-Cape Suckling to Gravel Point out to 15 NM-350 AM AKST Wed Jan 1 2025\n\n"
         "SMALL CRAFT ADVISORY THROUGH THURSDAY: \n\nToday: NE wind 25 kt. Seas 11 ft.\n",
         "\nSat through sun: E wind 35 kt. Seas 13 ft."},
        // A period name over two lines is one label.
        {"cwfaer.txt", "PKZ197",
         "PKZ197-020130-350 AM AKST Wed Jan 1 2025\nSynopsis for the north gulf coast+kodiak "
         "island waters+ cook inlet: \n\n",
         "cook inlet: \n\nWeak low pressure exists across the Gulf through Thu afternoon."},
    };
    for (const Case& c : cases) {
        const std::string file = read_data(c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        Record r;
        std::string text = r.Extract(c.zone, file);
        EXPECT_EQ(text.substr(0, strlen(c.start)), c.start) << c.zone;
        ASSERT_GE(text.size(), strlen(c.end)) << c.zone;
        EXPECT_EQ(text.substr(text.size() - strlen(c.end)), c.end) << c.zone;
        for (const char* gone : {"$$", "Expires", "FZAK51", "FPHW50", "CWFAER", "ZFPHFO", "\r"})
            EXPECT_EQ(text.find(gone), std::string::npos) << c.zone << ": " << gone;
        // Bare line feeds give the same text.
        EXPECT_EQ(r.Extract(c.zone, without_cr(file)), text) << c.zone;
    }
}

TEST(MixedCaseForecast, Steps)
{
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        // Period names become labels in the case of the upper-case rules;
        // the text after them keeps its letters.
        {"X\r\n.TONIGHT...Clear.", "X\nTonight: Clear."},
        {"X\r\n.REST OF TONIGHT...Fog. NE winds.", "X\nRest of tonight: Fog. NE winds."},
        {"X a\r\n.TODAY...Sun.\r\n.TONIGHT...Clear in Saco.",
         "X a\nToday: Sun.\nTonight: Clear in Saco."},
        {"X a\r\n\r\n.MONDAY - TUESDAY...Dry.", "X a\n\nMonday-Tuesday: Dry."},
        {"X a\r\n.ST. PATRICKS DAY...Dry.", "X a\nSt. Patricks day: Dry."},
        {"X a\r\n.SYNOPSIS FOR COOK\r\nINLET...Weak low.",
         "X a\nSynopsis for cook inlet: Weak low."},
        // A name holding small letters is written as it stands; headlines
        // (three dots) keep their capitals.
        {"X\r\n.TONIGHT AND Sunday...Clear.", "X\nTONIGHT AND Sunday: Clear."},
        {"X a\r\n\r\n...WIND ADVISORY...\r\n\r\n.TODAY...Windy.",
         "X a\n\nWIND ADVISORY: \n\nToday: Windy."},
        {"X a\r\n\r\n...HIGH SURF...\r\n...GALE WARNING...\r\n\r\n.TODAY...Windy.",
         "X a\n\nHIGH SURF: : GALE WARNING: \n\nToday: Windy."},
        // A lone dot opens no label.
        {"Lows near 20 .5 INCH OF SNOW...Dry.", "Lows near 20\n5 INCH OF SNOW: Dry."},
        {"X a\r\n.\r\n.TODAY...Sun.", "X a\n\nToday: Sun."},
        // The end of the product in its several forms.
        {"A b\r\n$$\r\nC d", "A b"},
        {"A b\r\n\r\n$$", "A b"},
        {"A b\r\n\r\n=\r\n$$\r\n", "A b"},
        {"A b\n\n$$\nC d", "A b"},
        {"A b\n\n=\n$$\n", "A b"},
        {"A b\n$$ \nC d", "A b"},
        {"A b\r\n$$X\r\nC d", "A b $$X C d"},
        {"A b\r\n\r\n", "A b"},
        // Bare line feeds: paragraphs stay, wrapped lines are joined.
        {"A b\nc d\n\nE f", "A b c d\n\nE f"},
        {"X a\n.TONIGHT...Clear.\n.SUNDAY...Snow.", "X a\nTonight: Clear.\nSunday: Snow."},
        {"A b\n\n\nc", "A b\n\n c"},
        // The layout steps are those of every product.
        {"MEZ023-251500-\r\nCoastal York-\r\n\r\n.TONIGHT...Clear  in   Biddeford.",
         "MEZ023-251500-Coastal York-\n\nTonight: Clear in  Biddeford."},
        {"A b\r\n\r\n<hr>\r\n\r\nC d", "A b\n\n\nC d"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clean_mixed(c.text), c.expected) << "\"" << c.text << "\"";
    EXPECT_EQ(clean_mixed(kForecastNotAvailable), kForecastNotAvailable);
}

TEST(MixedCaseForecast, OnlyLowerCaseLettersOfTheProductMakeItMixed)
{
    struct Case {
        const char* text;
        ForecastCase letters;
    } const cases[] = {
        {"AKZ020-\r\nSNOW. LOWS 20", ForecastCase::Upper},
        {"AKZ020-\r\nSNOW\r\n</pre></body></html>", ForecastCase::Upper},
        {"<a href=\"x\">AKZ020-</a>\r\nSNOW", ForecastCase::Upper},
        {"\xC3\x89T\xC3\x89 2026", ForecastCase::Upper},
        {"", ForecastCase::Upper},
        {"MEZ023-\r\nCoastal York-", ForecastCase::Mixed},
        {"AKZ020-\r\nSNOW <5 mph\r\nMORE", ForecastCase::Mixed},
        {"AKZ020-<\r\nsnow>", ForecastCase::Mixed},
        {"AKZ020-<<<<a", ForecastCase::Mixed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forecast_case(c.text, strlen(c.text)), c.letters) << c.text;
}

TEST(MixedCaseForecast, OneSmallLetterAnywhereMakesItMixed)
{
    // At every offset of a longer text: the small letters, the bytes just
    // outside their range and bytes whose low seven bits are small letters.
    const std::string upper = "AKZ020-221200-\r\nADAK-\r\n.TONIGHT...CLOUDY. LOWS 20\r\n";
    for (size_t at = 0; at < upper.size(); at++) {
        for (char c : {'a', 'm', 'z'}) {
            std::string text = upper;
            text[at] = c;
            EXPECT_EQ(forecast_case(text.data(), text.size()), ForecastCase::Mixed) << at << c;
        }
        for (char c : {'`', '{', '\x7F', '\xE1', '\xFA', '@', '['}) {
            std::string text = upper;
            text[at] = c;
            EXPECT_EQ(forecast_case(text.data(), text.size()), ForecastCase::Upper)
                << at << " " << int(static_cast<unsigned char>(c));
        }
        std::string tagged = upper.substr(0, at) + "<pre>" + upper.substr(at);
        EXPECT_EQ(forecast_case(tagged.data(), tagged.size()), ForecastCase::Upper) << at;
        // A "<" not closed on its line opens no tag: its letter counts.
        std::string open = upper.substr(0, at) + "<b" + upper.substr(at);
        EXPECT_EQ(forecast_case(open.data(), open.size()), ForecastCase::Mixed) << at;
    }
}

TEST(MixedCaseForecast, UpperCaseProductInLowerCaseMarkupKeepsTheUpperCaseRules)
{
    // Without "\n</PRE>" the product runs to the end of the page; the tags
    // are no text of the product, so it is cleaned as today.
    Record r;
    EXPECT_EQ(r.Extract("AKZ020", "<html><pre>\r\nAKZ020-221200-\r\nADAK-\r\n\r\n"
                                  ".TONIGHT...CLOUDY.\r\n</pre></html>"),
              "Akz020-221200-Adak-\n\nTonight: Cloudy. ");
}
