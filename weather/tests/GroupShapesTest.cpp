// The hand-written shape checks must accept exactly what their patterns
// match, or a decoder would answer differently with and without them.

#include <fstream>
#include <random>
#include <regex.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "weather/GroupShapes.h"

namespace
{

struct Shape {
    const char* name;
    bool (*check)(const char*);
    const char* pattern;
};

const Shape kShapes[] = {
    {"time", is_time_group, kTimePattern}, {"wind", is_wind_group, kWindPattern},
    {"vis", is_vis_group, kVisPattern},    {"sky", is_sky_group, kSkyPattern},
    {"temp", is_temp_group, kTempPattern}, {"pres", is_pres_group, kPresPattern},
    {"cond", is_cond_group, kCondPattern},
};

class Compiled
{
public:
    explicit Compiled(const char* pattern) { fOk = regcomp(&fRegex, pattern, REG_EXTENDED) == 0; }
    ~Compiled()
    {
        if (fOk)
            regfree(&fRegex);
    }
    bool ok() const { return fOk; }
    bool matches(const std::string& text) const
    {
        return regexec(&fRegex, text.c_str(), 0, nullptr, 0) == 0;
    }
    // Leftmost match start in text[from, end), or -1.
    long search(const std::string& text, size_t from) const
    {
        regmatch_t m[1];
        m[0].rm_so = static_cast<regoff_t>(from);
        m[0].rm_eo = static_cast<regoff_t>(text.size());
        if (regexec(&fRegex, text.c_str(), 1, m, REG_STARTEND) != 0)
            return -1;
        return m[0].rm_so;
    }

private:
    regex_t fRegex;
    bool fOk;
};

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
    "121651Z",  "19011KT",     "19011G25KT", "190105KT", "VRB03KT",   "00000KT",   "10SM",
    "3SM",      "1/2SM",       "1/16SM",     "M1/4SM",   "CLR",       "FEW020",    "BKN250",
    "28/17",    "02/M01",      "M05/M10",    "A3002",    "Q1013",     "RA",        "-RA",
    "+SN",      "-SHRA",       "+TSRA",      "VCFG",     "FZFG",      "+FC",       "TS+FC",
    "-+FC",     "FC",          "MIFG",       "VCSH",     "SHRA+",     "P6SM",      "9999",
    "05005MPS", "SKC",         "VV002",      "BKN015CB", "28/",       "10SMX",     "A30021",
    "1 1/2SM",  "RMK",         "AO2",        "SLP966",   "T00890078", "P10SM",     "3/4SM",
    "M5/8SM",   "2 1/16SM",    "0800",       "4000NE",   "9999NDV",   "3500E",     "CAVOK",
    "VRB02MPS", "33005G10MPS", "27010KMH",   "NSC",      "NCD",       "VV///",     "SCT030TCU",
    "FEW///",   "OVC012///",   "BKN//////",  "FEW///CB", "//////CB",  "R05/0400N", "350V080",
    "NOSIG",
};

const char kAlphabet[] = "0129MZ/SKTGVRBACLNOEFWQ+-PUDIHYX \r\t\x80";

std::set<std::string> candidates()
{
    std::set<std::string> all;
    for (const std::string& g : corpus_groups())
        all.insert(g);
    const std::string alphabet(kAlphabet);
    for (const char* seed : kSeeds) {
        std::string s(seed);
        all.insert(s);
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

TEST(GroupShapes, AgreeWithTheirPatterns)
{
    std::set<std::string> texts = candidates();
    ASSERT_GT(texts.size(), 40000u);
    for (const Shape& shape : kShapes) {
        Compiled re(shape.pattern);
        ASSERT_TRUE(re.ok()) << shape.name;
        size_t accepted = 0;
        for (const std::string& text : texts) {
            bool expected = re.matches(text);
            accepted += expected;
            ASSERT_EQ(shape.check(text.c_str()), expected)
                << shape.name << " on \"" << text << "\"";
        }
        EXPECT_GT(accepted, 0u) << shape.name << " saw no matching text";
    }
}

TEST(GroupShapes, RealReportsHoldGroupsOfEveryKind)
{
    std::vector<std::string> groups = corpus_groups();
    ASSERT_GT(groups.size(), 5000u) << "the report corpus is missing";
    for (const Shape& shape : kShapes) {
        size_t n = 0;
        for (const std::string& g : groups)
            n += shape.check(g.c_str());
        EXPECT_GT(n, 10u) << shape.name;
    }
}

TEST(GroupShapes, ZoneLineSearchFindsTheLeftmostMatch)
{
    Compiled re(kZonePattern);
    ASSERT_TRUE(re.ok());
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
        for (size_t from = 0; from <= page.size(); from += 1 + from / 3) {
            long expected = re.search(page, from);
            size_t found = find_zone_line(page.data(), from, page.size());
            long got = found == page.size() ? -1 : static_cast<long>(found);
            ASSERT_EQ(got, expected) << "page \"" << page << "\" from " << from;
        }
    }
}
