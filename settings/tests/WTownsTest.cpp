// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WTowns.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "storage/tests/ScopedEnv.h"

namespace
{

// Looks for the compiled gettext catalogue of the language in the system's directory. A test that
// needs translated names can then be skipped where the package is absent.
bool has_translations(const char* language)
{
    std::string path = std::string("/usr/share/locale/") + language + "/LC_MESSAGES/geonames.mo";
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} // namespace

TEST(WTowns, TheTableHoldsEveryCityOfTheData)
{
    WTownSearch search(WTownNames::English);
    // An exact number, so a table built with towns lost or added fails here. It has to be changed
    // together with the data.
    EXPECT_EQ(search.CountTowns(), 24361u);
    EXPECT_GT(search.Stations().CountStations(), 5000u);
}

TEST(WTowns, FindsTownsWithCaseAndAccentsFolded)
{
    WTownSearch search(WTownNames::English);
    // A part after the comma narrows the search by region or country, in full or as a code.
    // "springfield, us" leaves many towns, and the most populous, in Missouri, comes first.
    const struct {
        const char* query;
        const char* label; // of the first town found
    } cases[] = {
        {"lyon", "Lyon, Auvergne-Rhône-Alpes, France"},
        {"LYON", "Lyon, Auvergne-Rhône-Alpes, France"},
        {"zürich", "Zurich, Canton of Zurich, Switzerland"},
        {"zurich", "Zurich, Canton of Zurich, Switzerland"},
        {"são paulo", "São Paulo, Brazil"}, // the region's name is the town's: once
        {"SAO PAULO", "São Paulo, Brazil"},
        {"  honolulu ", "Honolulu, Hawaii, United States of America"},
        {"springfield, illinois", "Springfield, Illinois, United States of America"},
        {"springfield, il", "Springfield, Illinois, United States of America"},
        {"Springfield, Oregon", "Springfield, Oregon, United States of America"},
        {"springfield, us", "Springfield, Missouri, United States of America"},
    };
    for (const auto& c : cases) {
        std::vector<WTown> found = search.Find(c.query, 5);
        ASSERT_FALSE(found.empty()) << c.query;
        EXPECT_EQ(town_label(found[0]), c.label) << c.query;
    }
    // Blanks and a lone comma leave no name to look for. "springfield, atlantis" has a good name,
    // but the part after the comma matches nothing, and it must not be ignored.
    for (const char* none : {"", " ", ",", "xqzxqz", "springfield, atlantis"})
        EXPECT_TRUE(search.Find(none, 5).empty()) << none;
    EXPECT_TRUE(search.Find(nullptr, 5).empty());
    // A limit of 0 gives an empty result even for a name that is in the table.
    EXPECT_TRUE(search.Find("lyon", 0).empty());
}

TEST(WTowns, EqualNamesRankByPopulationAndWholeNamesFirst)
{
    WTownSearch search(WTownNames::English);
    std::vector<WTown> found = search.Find("springfield", 4);
    ASSERT_EQ(found.size(), 4u);
    // Missouri 166,810; Massachusetts 154,341; Illinois 116,565; Oregon 60,870.
    EXPECT_EQ(found[0].state, "Missouri");
    EXPECT_EQ(found[1].state, "Massachusetts");
    EXPECT_EQ(found[2].state, "Illinois");
    EXPECT_EQ(found[3].state, "Oregon");
    for (size_t i = 1; i < found.size(); i++)
        EXPECT_GE(found[i - 1].population, found[i].population);

    // "paris": the French capital, then the towns whose name is Paris, and
    // only then towns that merely start with it or hold it.
    found = search.Find("paris", 50);
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found[0].countryCode, "FR");
    // Set at the first town not named exactly Paris. A whole match after that point is out of
    // order: Paris, Paris, then a longer name passes, while Paris, a longer name, Paris fails at
    // the third.
    bool pastWhole = false;
    for (const WTown& town : found) {
        bool whole = town.name == "Paris";
        EXPECT_FALSE(whole && pastWhole) << town_label(town);
        pastWhole = pastWhole || !whole;
    }

    // A one-letter query still gives the most populous towns first among
    // those whose name starts with it.
    found = search.Find("s", 3);
    // Here no name is matched as a whole, so population alone decides between the many that begin
    // with the letter.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "Shanghai");
    EXPECT_EQ(found[1].name, "Shenzhen");
}

TEST(WTowns, TownsCarryPlaceTimeZoneAndTheirZone)
{
    WTownSearch search(WTownNames::English);
    const struct {
        const char* query;
        const char* zone;
        const char* timeZone;
        double latitude, longitude;
    } cases[] = {
        {"springfield, illinois", "ILZ051", "America/Chicago", 39.8017, -89.6437},
        {"honolulu", "HIZ033", "Pacific/Honolulu", 21.3069, -157.8583},
        {"anchorage", "AKZ101", "America/Anchorage", 61.2181, -149.9003},
        {"san juan, puerto rico", "PRZ001", "America/Puerto_Rico", 18.4663, -66.1057},
        {"lyon", "------", "Europe/Paris", 45.7485, 4.8467}, // no zones outside the NWS's
    };
    for (const auto& c : cases) {
        std::vector<WTown> found = search.Find(c.query, 1);
        ASSERT_EQ(found.size(), 1u) << c.query;
        EXPECT_STREQ(found[0].zone, c.zone) << c.query;
        EXPECT_EQ(found[0].timeZone, c.timeZone) << c.query;
        // The table gives the coordinates more finely than they are written here, so they are
        // compared within 0.0001 degrees, about 11 metres of latitude.
        EXPECT_NEAR(found[0].where.latitude, c.latitude, 1e-4) << c.query;
        EXPECT_NEAR(found[0].where.longitude, c.longitude, 1e-4) << c.query;
    }
}

TEST(WTowns, NamesInTheUsersLanguage)
{
    if (!has_translations("de"))
        GTEST_SKIP() << "libgeonames-common's German translations are not installed";
    // LC_ALL and LC_MESSAGES outrank LANG, so both are cleared to keep the locale of whoever runs
    // the test from deciding the language.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", "C.UTF-8");
    ScopedEnv language("LANGUAGE", "de");
    // Built without WTownNames::English, so the names follow the environment. The variables have
    // to be set before this line.
    WTownSearch search;
    // Found by the German name and by the English one, shown in German.
    for (const char* query : {"münchen", "munchen", "munich"}) {
        std::vector<WTown> found = search.Find(query, 1);
        ASSERT_EQ(found.size(), 1u) << query;
        EXPECT_EQ(found[0].name, "München") << query;
        EXPECT_EQ(found[0].country, "Deutschland") << query;
    }
    std::vector<WTown> found = search.Find("zurich", 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(town_label(found[0]), "Zürich, Kanton Zürich, Schweiz");
    WTown nearest;
    // Looking up by position gives translated names too, not only the search by name. The town's
    // own point is used, so the nearest town must be Zurich itself.
    ASSERT_TRUE(search.Nearest(found[0].where, &nearest));
    EXPECT_EQ(town_label(nearest), "Zürich, Kanton Zürich, Schweiz");
    // The English search of the same moment is left in English.
    WTownSearch english(WTownNames::English);
    // The environment still asks for German and the German search is still alive, but neither
    // reaches this one: the German name is unknown to it.
    EXPECT_TRUE(english.Find("münchen", 1).empty());
    found = english.Find("munich", 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(town_label(found[0]), "Munich, Bavaria, Germany");
}

TEST(WTowns, WithoutALanguageTheNamesAreEnglish)
{
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", nullptr);
    ScopedEnv language("LANGUAGE", nullptr);
    // Asks for the user's language like the German search above, but no variable names one, so the
    // English names stay.
    WTownSearch search;
    std::vector<WTown> found = search.Find("munich", 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(town_label(found[0]), "Munich, Bavaria, Germany");
}

TEST(WTowns, SearchesMayOverlapAndTheTableIsReadAgain)
{
    auto first = std::make_unique<WTownSearch>(WTownNames::English);
    {
        WTownSearch second(WTownNames::English);
        // Two searches are alive at once here. The second ends with this block, and the first must
        // still find Lyon afterwards, so ending one may not take the table from the other.
        EXPECT_EQ(second.Find("lyon", 1).size(), 1u);
    }
    EXPECT_EQ(first->Find("lyon", 1).size(), 1u);
    // The last search goes here, so nothing uses the table until the next one is made.
    first.reset();
    // The pages given back are read again from the program file.
    WTownSearch again(WTownNames::English);
    std::vector<WTown> found = again.Find("honolulu", 1);
    ASSERT_EQ(found.size(), 1u);
    // An exact figure from the table, which shows that the data came back intact and not merely
    // that a name was found.
    EXPECT_EQ(found[0].population, 371657u);
}

TEST(WTowns, TheNearestTownToAPosition)
{
    WTownSearch search(WTownNames::English);
    // Most of these positions lie off the point the table has for the town: Lyon stands there at
    // 45.7485, 4.8467 and is asked for at 45.7578, 4.8320. The last has a distance of practically
    // zero.
    const struct {
        WCoordinates where;
        const char* label;
    } cases[] = {
        {{45.7578, 4.8320}, "Lyon, Auvergne-Rhône-Alpes, France"}, // Lyon's Presqu'île
        {{47.3769, 8.5417}, "Zurich, Canton of Zurich, Switzerland"},
        {{39.78, -89.65}, "Springfield, Illinois, United States of America"},
        {{-23.55, -46.63}, "São Paulo, Brazil"},
        {{21.3069, -157.8583},
         "Honolulu, Hawaii, United States of America"}, // the town's own point
    };
    for (const auto& c : cases) {
        WTown town;
        // The town comes back through the pointer, and the result tells whether there is one; it
        // is asserted first so that the label is never read from an unfilled town.
        ASSERT_TRUE(search.Nearest(c.where, &town)) << c.label;
        EXPECT_EQ(town_label(town), c.label);
    }
}
