// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-written matchers must accept exactly what their patterns match:
// the patterns define the group languages, the matchers are what decodes.

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "weather/GroupShapes.h"
#include "weather/WPattern.h"
#include "weather/tests/GuardedText.h"

namespace
{

// Splits the report file at whitespace, so a visibility written "1 1/2SM" arrives as two words. A
// file that cannot be opened gives an empty vector and no error; the size check in
// RealReportsHoldGroupsOfEveryKind is what notices it.
std::vector<std::string> corpus_groups()
{
    std::vector<std::string> groups;
    std::ifstream in(NIMBOLO_WEATHER_TEST_DATA "/metar-reports.txt");
    std::string word;
    while (in >> word)
        groups.push_back(word);
    return groups;
}

// Valid groups of every kind and the awkward forms around them.
const char* const kSeeds[] = {
    "121651Z",  "19011KT",     "19011G25KT", "190105KT", "VRB03KT",     "00000KT",   "10SM",
    "3SM",      "1/2SM",       "1/16SM",     "M1/4SM",   "CLR",         "FEW020",    "BKN250",
    "28/17",    "02/M01",      "M05/M10",    "A3002",    "Q1013",       "RA",        "-RA",
    "+SN",      "-SHRA",       "+TSRA",      "VCFG",     "FZFG",        "+FC",       "TS+FC",
    "-+FC",     "FC",          "MIFG",       "VCSH",     "SHRA+",       "P6SM",      "9999",
    "05005MPS", "SKC",         "VV002",      "BKN015CB", "28/",         "10SMX",     "A30021",
    "1 1/2SM",  "RMK",         "AO2",        "SLP966",   "T00890078",   "P10SM",     "3/4SM",
    "M5/8SM",   "2 1/16SM",    "0800",       "4000NE",   "9999NDV",     "3500E",     "CAVOK",
    "VRB02MPS", "33005G10MPS", "27010KMH",   "NSC",      "NCD",         "VV///",     "SCT030TCU",
    "FEW///",   "OVC012///",   "BKN//////",  "FEW///CB", "//////CB",    "R05/0400N", "350V080",
    "NOSIG",    "++FC",        "-TS+FC",     "+TSFC",    "VCTSRA",      "1234SW",    "3000NW",
    "9999S",    "1/SM",        "M1/SM",      "P1SM",     "VRB123G45KT", "OVC///TCU",
};

// Letters, signs and a few digits of the groups, then blanks and a byte outside ASCII, which is
// negative where char is signed. Every character added here enlarges the three-character texts by
// the cube: 36 characters give 46656 of them.
const char kAlphabet[] = "0129MZ/SKTGVRBACLNOEFWQ+-PUDIHYX \r\t\x80";

// Collects the corpus, the seeds and each text one edit away from a seed: "28/17" also gives
// "8/17", "M28/17" and "20/17". The set drops the many duplicates these edits produce.
std::set<std::string> candidates()
{
    std::set<std::string> all;
    for (const std::string& g : corpus_groups())
        all.insert(g);
    const std::string alphabet(kAlphabet);
    for (const char* seed : kSeeds) {
        std::string s(seed);
        all.insert(s);
        // Runs one step past the last character so that insertion also appends. Deletion and
        // substitution need a character at i, and substr(i + 1) would throw there, hence their own
        // bounds checks.
        for (size_t i = 0; i <= s.size(); i++) {
            if (i < s.size())
                all.insert(s.substr(0, i) + s.substr(i + 1)); // deletion
            for (char c : alphabet) {
                all.insert(s.substr(0, i) + c + s.substr(i)); // insertion
                if (i < s.size()) {
                    std::string t = s;
                    t[i] = c; // substitution
                    all.insert(t);
                }
            }
        }
    }
    // Every text of up to three characters.
    all.insert("");
    for (char a : alphabet) {
        all.insert(std::string(1, a));
        for (char b : alphabet) {
            all.insert(std::string{a, b});
            for (char c : alphabet)
                all.insert(std::string{a, b, c});
        }
    }
    return all;
}

} // namespace

// Holds each matcher against its pattern run by WPattern, then group_kinds against the union of
// the kinds whose patterns matched.
TEST(GroupShapes, AgreeWithTheirPatterns)
{
    std::set<std::string> texts = candidates();
    // The texts of up to three characters alone pass this, 46656 + 1296 + 36 + 1 = 47989, so it
    // does not show that the corpus was read.
    ASSERT_GT(texts.size(), 40000u);
    std::map<std::string, unsigned> kinds; // what regexec says, as group_kinds' bits
    for (const WGroupLanguage& shape : kGroupLanguages) {
        WPattern re(shape.pattern);
        ASSERT_TRUE(re.IsCompiled()) << shape.name;
        // Counts the matches, since a matcher and a pattern that both refuse everything would
        // agree on every text and prove nothing.
        size_t accepted = 0;
        for (const std::string& text : texts) {
            bool expected = re.Matches(text.c_str());
            accepted += expected;
            ASSERT_EQ(shape.matches(text.c_str()), expected)
                << shape.name << " on \"" << text << "\"";
            if (expected)
                kinds[text] |= shape.kind;
        }
        EXPECT_GT(accepted, 0u) << shape.name << " saw no matching text";
    }
    // A text that no pattern matched has no entry yet; the lookup creates one with 0, so
    // group_kinds must return 0 for it.
    for (const std::string& text : texts)
        ASSERT_EQ(group_kinds(text.c_str()), kinds[text]) << "group_kinds on \"" << text << "\"";
}

TEST(GroupShapes, MatchersReadNothingPastTheTerminator)
{
    // Every prefix of every seed ends at the last readable byte, so a
    // matcher that looks past a terminator where the text ends early
    // crashes here.
    for (const char* seed : kSeeds) {
        std::string s(seed);
        // Goes from the empty text to the whole seed, both included.
        for (size_t n = 0; n <= s.size(); n++) {
            GuardedText text(s.substr(0, n));
            ASSERT_NE(text.get(), nullptr);
            // The results are dropped: a read beyond the terminator ends the test by a crash, not
            // by a failed comparison.
            for (const WGroupLanguage& shape : kGroupLanguages)
                (void)shape.matches(text.get());
            (void)group_kinds(text.get());
        }
    }
}

TEST(GroupShapes, RealReportsHoldGroupsOfEveryKind)
{
    std::vector<std::string> groups = corpus_groups();
    ASSERT_GT(groups.size(), 5000u) << "the report corpus is missing";
    for (const WGroupLanguage& shape : kGroupLanguages) {
        size_t n = 0;
        for (const std::string& g : groups)
            n += shape.matches(g.c_str());
        EXPECT_GT(n, 10u) << shape.name;
    }
}

// Compares find_zone_line with the pattern search on random pages, from several starting offsets
// in each.
TEST(GroupShapes, ZoneLineSearchFindsTheLeftmostMatch)
{
    WPattern re(kZonePattern);
    ASSERT_TRUE(re.IsCompiled());
    // Fragments of zone lines, so that random joins give complete lines as well as broken and
    // overlapping starts.
    const char* const kPieces[] = {"AKZ", "ALZ", "Z",  "A",   "K",     "020",     "02",
                                   "0",   "1",   "-",  ">",   ">022-", "221200-", "\r\n",
                                   "\n",  " ",   "$$", "ZZZ", "a"};
    std::mt19937 random(1234);
    std::uniform_int_distribution<size_t> piece(0, sizeof(kPieces) / sizeof(kPieces[0]) - 1);
    std::uniform_int_distribution<int> count(0, 24);
    for (int round = 0; round < 20000; round++) {
        std::string page;
        for (int n = count(random); n > 0; n--)
            page += kPieces[piece(random)];
        // The step grows with the offset: 0, 1, 2, 3, 5, 7, 10, 14 and so on. Starts are dense at
        // the front and long pages stay cheap.
        for (size_t from = 0; from <= page.size(); from += 1 + from / 3) {
            ptrdiff_t expected = re.Search(page.data(), from, page.size());
            size_t found = find_zone_line(page.data(), from, page.size());
            // The two searches report a miss differently, find_zone_line with the end offset and
            // the pattern with -1, so one is converted before comparing.
            ptrdiff_t got = found == page.size() ? -1 : static_cast<ptrdiff_t>(found);
            ASSERT_EQ(got, expected) << "page \"" << page << "\" from " << from;
        }
    }
}
