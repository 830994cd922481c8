// SPDX-License-Identifier: GPL-3.0-or-later
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "settings/WPrefs.h"
#include "weather/WWeather.h"
#include "weather/tests/GuardedText.h"

#include "weather/tests/ForecastRecord.h"

namespace
{

using Record = ForecastRecord;

std::string clean(const std::string& text)
{
    std::string copy = text;
    copy.resize(clean_forecast(copy.data(), copy.size()));
    return copy;
}

const char kProductAdak[] = "AKZ020-221200-\r\nADAK-\r\n\r\n.TONIGHT...CLOUDY. LOWS 20\r\n"
                            ".SATURDAY...SNOW\r\n\r\n$$";

} // namespace

TEST(IwinRangeMatch, ZoneLines)
{
    struct Case {
        const char* line;
        const char* zone;
        bool covered;
    } const cases[] = {
        {"AKZ020>022-025-221200-", "AKZ021", true},
        {"AKZ020>022-025-221200-", "AKZ020", true},
        {"AKZ020>022-025-221200-", "AKZ022", true},
        {"AKZ020>022-025-221200-", "AKZ025", true},
        {"AKZ020>022-025-221200-", "AKZ023", false},
        {"AKZ020>022-025-221200-", "AKZ024", false},
        {"AKZ020>022-025-221200-", "AKZ019", false},
        {"AKZ020>022-025-221200-", "ALZ021", false},
        {"AKZ020-021-ALZ001-221200-", "ALZ001", true},
        {"AKZ020-021-ALZ001-221200-", "AKZ021", true},
        {"AKZ020-021-ALZ001-221200-", "ALZ020", false},
        {"AKZ020-021-", "AKZ020", true},
        {"AKZ020-021-", "AKZ021", true},
        {"AKZ020-021-", "AKZ022", false},
        {"AKZ020-021-\r\nADAK-", "AKZ021", true},
        {"AKZ020-221200- MORE", "AKZ020", true},
        // The expiry time is no zone number.
        {"AKZ020-221200-", "AKZ221", false},
        {"AKZ020-", "------", false},
        {"AKZ020-", "AKZ02", false},
        {"", "AKZ020", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iwin_range_match(c.line, c.zone), c.covered) << c.line << " / " << c.zone;
}

TEST(IwinRangeMatch, MalformedLinesEndWithinTheLine)
{
    // Each line ends where the readable memory ends; none may hang. A
    // group that still reads as a zone range counts.
    struct Case {
        const char* line;
        bool covers021;
    } const cases[] = {
        {"AKZ", false},
        {"AKZ0", false},
        {"AKZ02", false},
        {"AKZ020>", false},
        {"AKZ020>02", false},
        {"AKZ020>022", true},
        {"AKZ>", false},
        {"AKZ-", false},
        {"ABCDEFGHIJ", false},
        {"AKZAKZAKZ", false},
        {"AKZ020X021", false},
        {"AKZ02#021-", true},
        {"AKZ---", false},
        {"AKZ020--021-", false},
        {"Z", false},
        {"AK", false},
        {"AKZ020>>>-", false},
        {"A-K-Z-0-2-", false},
        {"AKZ020-221200", false},
        {"221200-", false},
        {"AKZ020-0221200-", false},
        {"AKZ>021-", false},
        {"AKZ019>", false},
        {"AKZ021", false},
    };
    for (const Case& c : cases) {
        GuardedText text(c.line);
        ASSERT_NE(text.get(), nullptr);
        EXPECT_EQ(iwin_range_match(text.get(), "AKZ021"), c.covers021) << c.line;
    }
}

TEST(ParseIwin, WorkedExample)
{
    Record r;
    std::string page =
        std::string("<HTML><PRE>\r\nFPUS1 PAFC 221200\r\n") + kProductAdak + "\r\n</PRE></HTML>";
    EXPECT_EQ(r.Extract("AKZ020", page),
              "Akz020-221200-Adak-\n\nTonight: Cloudy. Lows 20\nSaturday: Snow");
}

TEST(ParseIwin, FirstCoveringProductIsUsed)
{
    Record r;
    std::string page = "AKZ019-221200-\r\nONE\r\n\r\n$$\r\n"
                       "AKZ020>022-221200-\r\nTWO\r\n\r\n$$\r\n"
                       "AKZ021-221200-\r\nTHREE\r\n\r\n$$\r\n";
    EXPECT_EQ(r.Extract("AKZ021", page), "Akz020>022-221200-Two");
    EXPECT_EQ(r.Extract("AKZ019", page), "Akz019-221200-One");
    EXPECT_EQ(r.Extract("AKZ023", page), kForecastNotAvailable);
}

TEST(ParseIwin, ProductEnds)
{
    struct Case {
        const char* page;
        const char* expected;
    } const cases[] = {
        // At "\n</PRE>", before its line feed.
        {"AKZ020-\r\nSNOW\r\n</PRE>\r\nBKZ001-\r\nX\r\n", "Akz020-Snow\r"},
        // One character before the next zone line.
        {"AKZ020-\r\nSNOW\r\nALZ001-\r\nRAIN\r\n", "Akz020-Snow\r"},
        {"AKZ020-\r\nSNOW\nALZ001-\r\nRAIN\r\n", "Akz020-Snow"},
        // Neither: to the end of the page.
        {"AKZ020-\r\nSNOW AND RAIN", "Akz020-Snow and rain"},
        // A zone line can start mid-line.
        {"XXAKZ020-\r\nSNOW", "Akz020-Snow"},
    };
    for (const Case& c : cases) {
        Record r;
        EXPECT_EQ(r.Extract("AKZ020", c.page), c.expected) << c.page;
    }
}

TEST(ParseIwin, NotAvailable)
{
    const char* const pages[] = {
        "", "NO ZONES HERE\r\n",
        "AKZ020-221200-",          // a zone line without a line feed after it
        "AKZ019-\r\nX\r\nAKZ020-", // the covering line is the last, without a line feed
    };
    for (const char* page : pages) {
        Record r;
        EXPECT_EQ(r.Extract("AKZ020", page), kForecastNotAvailable) << page;
    }
    Record r;
    EXPECT_EQ(r.Extract("------", std::string("AKZ020-\r\n") + "X"), kForecastNotAvailable);
    EXPECT_EQ(clean(kForecastNotAvailable), kForecastNotAvailable);
}

TEST(ParseIwin, MalformedPagesAreNotReadPast)
{
    const char* const pages[] = {
        "AKZ",
        "AKZ020",
        "AKZ020-",
        "AKZ020>",
        "AKZ020>021",
        "AKZ020>021-",
        "AKZ020-\n",
        "AKZ020-\n<",
        "AKZ020-\n\r\n\r\n$",
        "AKZ020-\n...",
        "AKZ020-\nx\n</PRE",
    };
    for (const char* page : pages) {
        GuardedText text(page);
        ASSERT_NE(text.get(), nullptr);
        Record r;
        parse_iwin(&r.weather, "AKZ020", text.get());
        EXPECT_NE(r.weather.GetForeStr(), nullptr);
    }
}

TEST(CleanForecast, Steps)
{
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        // The end of the product.
        {"A\r\n\r\n$$\r\nB", "A"},
        {"A\r\n\r\n=\r\n$$\r\nB", "A"},
        {"A\r\n\r\nB\r\n\r\n$$", "A\n\nB"},
        // Dots at the start of a line: three go, one of one or two goes, six
        // leave two.
        {"X\n...A", "X\nA"},
        {"X\n.A", "X\nA"},
        {"X\n..A", "X\n.a"},
        {"X\n......A", "X\n..a"},
        {"X\r\n.TODAY...SUN", "X\nToday: Sun"},
        // Runs of spaces: three become two, four two, five three.
        {"A   B", "A  b"},
        {"A    B", "A  b"},
        {"A     B", "A   b"},
        // Hyphens lose their spaces.
        {"A - B", "A-B"},
        {"A -B", "A-B"},
        // The first "<" and the rest of its line go.
        {"A<B>\nC<D>\nE", "Ac<d>\nE"},
        {"A<B>", "A"}, // no line feed after it: to the end
        // Case.
        {"HELLO. WORLD: FOO-BAR\nBAZ", "Hello. World: Foo-Bar\nBaz"},
        {"RAIN: HEAVY. SNOW", "Rain: Heavy. Snow"},
        {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clean(c.text), c.expected) << "\"" << c.text << "\"";
}

TEST(CleanForecast, ReplacementsAreNotRescanned)
{
    // "\r\n\r\n" becomes "\n\n"; the "\n." that this creates is seen by a
    // later step, but "..." turned into ": " is never a " ." again.
    EXPECT_EQ(clean("A\r\n\r\n.B"), "A\n\nB");
    EXPECT_EQ(clean("A ...B"), "A : B");
    EXPECT_EQ(clean("A\r\n\r\n\r\nB"), "A\n\n b");
}

namespace
{

// The cleaning written the plain way, one std::string search loop per step,
// to hold the in-place passes against.
std::string replace_each(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string reference_clean(std::string text)
{
    for (const char* end : {"\r\n\r\n$$", "\r\n\r\n=\r\n$$"}) {
        size_t at = text.find(end);
        if (at != std::string::npos)
            text.resize(at);
    }
    const char* const steps[][2] = {
        {"\r\n\r\n", "\n\n"}, {"\r\n", " "}, {"\n...", "\n"}, {"\n.", "\n"}, {"...", ": "},
        {" .", "\n"},         {" -", "-"},   {"- ", "-"},     {"  ", " "},
    };
    for (const auto& step : steps)
        text = replace_each(text, step[0], step[1]);
    size_t lt = text.find('<');
    if (lt != std::string::npos) {
        size_t lf = text.find('\n', lt);
        text.erase(lt, lf == std::string::npos ? std::string::npos : lf - lt + 1);
    }
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    auto upper = [&](size_t i) {
        if (i < text.size() && text[i] >= 'a' && text[i] <= 'z')
            text[i] = static_cast<char>(text[i] - 'a' + 'A');
    };
    upper(0);
    for (const std::string trigger : {"\n", "-", ": ", ". "}) {
        for (size_t at = text.find(trigger); at != std::string::npos;
             at = text.find(trigger, at + 1))
            upper(at + trigger.size());
    }
    return text;
}

} // namespace

TEST(CleanForecast, AgreesWithThePlainForm)
{
    const char* const pieces[] = {"\r\n", "\r", "\n",      ".",        "...",     " ",
                                  "  ",   "-",  "<",       "$$",       "=",       ":",
                                  "A",    "b",  "TONIGHT", "\r\n\r\n", "\xC3\x89"};
    std::mt19937 random(99);
    std::uniform_int_distribution<size_t> piece(0, sizeof(pieces) / sizeof(pieces[0]) - 1);
    std::uniform_int_distribution<int> count(0, 40);
    for (int round = 0; round < 20000; round++) {
        std::string text;
        for (int n = count(random); n > 0; n--)
            text += pieces[piece(random)];
        ASSERT_EQ(clean(text), reference_clean(text)) << "\"" << text << "\"";
    }
    // And a long text of every kind of replacement.
    std::string text;
    while (text.size() < (1u << 15))
        text += "\r\n.TONIGHT...CLOUDY -  WINDS  .\r\n\r\n";
    EXPECT_EQ(clean(text), reference_clean(text));
}
