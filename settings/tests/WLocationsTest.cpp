// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WLocations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "settings/tests/TempSettingsDir.h"

namespace
{

// An exact heap copy with its terminator: under ASan a read past it fails.
std::unique_ptr<char[]> exact_copy(const std::string& text)
{
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

std::vector<const WLocation*> children_of(const WLocation* node)
{
    std::vector<const WLocation*> out;
    for (const WLocation* child = node->children; child != nullptr; child = child->next)
        out.push_back(child);
    return out;
}

std::vector<std::string> codes_of(const WLocation* node)
{
    std::vector<std::string> out;
    for (const WLocation* child : children_of(node))
        out.push_back(child->code);
    return out;
}

size_t count_nodes(const WLocation* node)
{
    size_t n = 1;
    for (const WLocation* child : children_of(node))
        n += count_nodes(child);
    return n;
}

size_t depth_of(const WLocation* node)
{
    size_t deepest = 0;
    for (const WLocation* child : children_of(node))
        deepest = std::max(deepest, depth_of(child));
    return deepest + 1;
}

// A forecast zone of the United States: "AKZ020".
bool is_zone_code(const char* zone)
{
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return strlen(zone) == 6 && upper(zone[0]) && upper(zone[1]) && zone[2] == 'Z' &&
           digit(zone[3]) && digit(zone[4]) && digit(zone[5]);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

TEST(WLocations, GetLine_CopiesOneLineAndStepsPastItsLineFeed)
{
    struct Case {
        std::string text;
        std::string line;
        size_t consumed;
    } cases[] = {
        {"abc\ndef\n", "abc", 4},
        {"\nx", "", 1},
        {"", "", 0},         // end of the text: empty, position unchanged
        {"last", "last", 4}, // no line feed: stops at the end
        {std::string(2000, 'a') + "\nb", std::string(kLocationLineSize - 1, 'a'), 2001},
    };
    for (const Case& c : cases) {
        auto text = exact_copy(c.text);
        char line[kLocationLineSize];
        const char* next = WLocations::GetLine(text.get(), line, sizeof(line));
        EXPECT_EQ(line, c.line) << c.text.substr(0, 20);
        EXPECT_EQ(size_t(next - text.get()), c.consumed) << c.text.substr(0, 20);
    }
}

TEST(WLocations, GetWord_ResolvesEscapedSpacesAndCutsToTheField)
{
    struct Case {
        std::string line;
        size_t size;
        std::string word;
        size_t consumed;
    } cases[] = {
        {"Ras\\ Al\\ Khaimah OMRK", 256, "Ras Al Khaimah", 17},
        {"Ambl\\er PAFM", 256, "Ambl\\er", 8}, // no space after it: the backslash stays
        {" FABL", 256, "", 1},                 // the second of two spaces: an empty word
        {"OMRK", 5, "OMRK", 4},                // the last word ends with the line
        {"------ ---", 4, "---", 7},           // cut to the field, the rest skipped
        {"Name\\ ", 256, "Name ", 6},          // escaped last space: ends with the line
        {"a\\\\ b c", 256, "a\\ b", 6},        // only the backslash before the space goes
        {"", 7, "", 0},
    };
    for (const Case& c : cases) {
        auto line = exact_copy(c.line);
        std::vector<char> word(c.size, 'x');
        const char* next = WLocations::GetWord(line.get(), word.data(), word.size());
        EXPECT_EQ(word.data(), c.word) << c.line;
        EXPECT_EQ(size_t(next - line.get()), c.consumed) << c.line;
    }
}

// Regions listed in one order and written in another, states likewise,
// escapes, a two-space line, "loc=" and a nested level.
const char kFixture[] = "[Main]\n"
                        "regions=AA M_\n"
                        "\n"
                        "[M_]\n"
                        "name=Central and South America\n"
                        "states=BS\n"
                        "\n"
                        "[M__BS]\n"
                        "name=Bahamas\n"
                        "loc0=Nassau MYNN ------ ---\n"
                        "\n"
                        "[AA]\n"
                        "name=Arabia \n"
                        "states=AE ZA\n"
                        "\n"
                        "[AA_ZA]\n"
                        "name=South Africa\n"
                        "loc0=Bloemfontein\\ J.\\ B.\\ M.\\ Hertzog  FABL ------ ---\n"
                        "\n"
                        "[AA_AE]\n"
                        "name=Emirates\n"
                        "loc0=Ras\\ Al\\ Khaimah OMRK ------ ---\n"
                        "loc=Abu\\ Dhabi\\ -\\ Bateen OMAD ------ 047\n"
                        "states=DU\n"
                        "loc17=Fujairah OMFJ\n"
                        "\n"
                        "[AA_AE_DU]\n"
                        "name=Dubai\n"
                        "loc0=Dubai\\ Intl OMDB ------ ---";

TEST(WLocations, Fixture_TreeFollowsTheListsWhateverTheSectionOrder)
{
    WLocations locations(kFixture, sizeof(kFixture));
    const WLocation* root = locations.root;
    EXPECT_STREQ(root->code, "Main");
    EXPECT_STREQ(root->name, ""); // the root section has no name line
    ASSERT_EQ(codes_of(root), (std::vector<std::string>{"AA", "M_"}));

    const WLocation* arabia = root->children;
    EXPECT_STREQ(arabia->name, "Arabia "); // trailing space kept
    ASSERT_EQ(codes_of(arabia), (std::vector<std::string>{"AA_AE", "AA_ZA"}));

    const WLocation* bahamas = arabia->next->children;
    ASSERT_NE(bahamas, nullptr);
    EXPECT_STREQ(bahamas->code, "M__BS");
    EXPECT_STREQ(bahamas->name, "Bahamas");

    // Stations and the nested section share one chain, in line order.
    const WLocation* emirates = arabia->children;
    EXPECT_EQ(codes_of(emirates), (std::vector<std::string>{"OMRK", "OMAD", "AA_AE_DU", "OMFJ"}));
    std::vector<const WLocation*> e = children_of(emirates);
    EXPECT_STREQ(e[0]->name, "Ras Al Khaimah");
    EXPECT_STREQ(e[0]->zone, "------");
    EXPECT_STREQ(e[0]->radar, "---");
    EXPECT_STREQ(e[1]->name, "Abu Dhabi - Bateen"); // "loc=" without a number
    EXPECT_STREQ(e[1]->radar, "047");
    EXPECT_STREQ(e[2]->name, "Dubai");
    ASSERT_NE(e[2]->children, nullptr);
    // The last line has no line feed.
    EXPECT_STREQ(e[2]->children->name, "Dubai Intl");
    EXPECT_STREQ(e[2]->children->code, "OMDB");
    // Fewer than four words: the missing ones are empty.
    EXPECT_STREQ(e[3]->code, "OMFJ");
    EXPECT_STREQ(e[3]->zone, "");
    EXPECT_STREQ(e[3]->radar, "");
    EXPECT_EQ(e[3]->children, nullptr);

    // Two spaces: an empty code, the zone is the next word, the radar is
    // taken from the one after, cut to three characters.
    const WLocation* bloemfontein = arabia->children->next->children;
    EXPECT_STREQ(bloemfontein->name, "Bloemfontein J. B. M. Hertzog");
    EXPECT_STREQ(bloemfontein->code, "");
    EXPECT_STREQ(bloemfontein->zone, "FABL");
    EXPECT_STREQ(bloemfontein->radar, "---");
}

TEST(WLocations, Fixture_OddTextsAreReadWithinTheirLimits)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> rootChildren;
        size_t nodes;
    } cases[] = {
        {"a listed section that does not exist adds no child",
         "[Main]\nregions=XX AA\n\n[AA]\nname=A\nloc0=X XXXX ------ ---\n",
         {"AA"},
         3},
        {"a section before its list line is not found",
         "[Main]\nregions=R\n\n[R_S]\nloc0=X\n\n[R]\nstates=S\n",
         {"R"},
         2},
        {"empty entries are sections that do not exist",
         "[Main]\nregions= AA \n\n[AA]\nloc0=X XXXX ------ ---\n",
         {"AA"},
         3},
        {"a header too long to form is not looked for",
         "[Main]\nregions=" + std::string(300, 'K') + " AA\n\n[" + std::string(300, 'K') +
             "]\nloc0=X\n\n[AA]\nloc0=Y\n",
         {"AA"},
         3},
        {"a long station code is cut", "[Main]\nloc0=Long ABCDEFG\n", {"ABCD"}, 2},
        {"a line with \"loc\" but no \"=\" has four empty words", "[Main]\nlocal\n", {""}, 2},
        {"a header only", "[Main]", {}, 1},
        {"an empty text", "", {}, 1},
        {"a lone bracket", "[", {}, 1},
    };
    for (const Case& c : cases) {
        auto text = exact_copy(c.text);
        WLocations locations(text.get(), c.text.size());
        EXPECT_EQ(codes_of(locations.root), c.rootChildren) << c.what;
        EXPECT_EQ(count_nodes(locations.root), c.nodes) << c.what;
    }
}

TEST(WLocations, Fixture_LongTextsAreCut)
{
    // The name line is cut at the line limit, then to the name's field; so
    // is the station name, while the words after it are still read.
    std::string text = "[Main]\nname=" + std::string(3000, 'n') +
                       "\nloc0=" + std::string(500, 'a') + " KXYZW ABZ1234 dcab\n";
    WLocations locations(text.c_str(), text.size());
    EXPECT_EQ(std::string(locations.root->name), std::string(kLocationNameSize - 1, 'n'));
    const WLocation* station = locations.root->children;
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(std::string(station->name), std::string(kLocationNameSize - 1, 'a'));
    EXPECT_STREQ(station->code, "KXYZ");
    EXPECT_STREQ(station->zone, "ABZ123");
    EXPECT_STREQ(station->radar, "dca");

    // A location line longer than a line: the words past the cut are lost.
    std::string longLine = "[Main]\nloc0=" + std::string(2000, 'a') + " KXYZ ABZ123 dca\n";
    WLocations cut(longLine.c_str(), longLine.size());
    ASSERT_NE(cut.root->children, nullptr);
    EXPECT_STREQ(cut.root->children->code, "");
}

TEST(WLocations, SelfReferringSections_StopAtTheLimits)
{
    // Every region lists the same states many times over: unbounded in
    // principle, cut at the node limit.
    std::string wide = "[Main]\nregions=";
    for (int i = 0; i < 1000; i++)
        wide += "A ";
    wide += "\n\n[A]\nstates=";
    for (int i = 0; i < 1000; i++)
        wide += "B ";
    wide += "\n\n[A_B]\nloc0=X XXXX ------ ---\nloc1=Y YYYY ------ ---\n";

    // Sections that list their own key nest as deep as the depth limit.
    std::string deep = "[Main]\nregions=Main\n\n";
    for (int i = 0; i < 200; i++)
        deep += "[Main]\nregions=Main\nloc0=X XXXX ------ ---\n\n";

    std::string chain = "[Main]\nregions=A\n\n[A]\nstates=A\n\n";
    std::string key = "A";
    for (int i = 0; i < 40; i++) {
        key += "_A";
        chain += "[" + key + "]\nstates=A\n\n";
    }

    for (const std::string& text : {wide, deep, chain}) {
        WLocations locations(text.c_str(), text.size());
        EXPECT_LE(count_nodes(locations.root), kLocationMaxNodes);
        EXPECT_LE(depth_of(locations.root), size_t(kLocationMaxDepth) + 2);
    }
    WLocations wideTree(wide.c_str(), wide.size());
    EXPECT_EQ(count_nodes(wideTree.root), kLocationMaxNodes);
}

class WLocationsFile : public ::testing::Test
{
protected:
    TempSettingsDir fSettings;
};

TEST_F(WLocationsFile, NoFile_UsesTheBuiltInTextAndWritesItWithAZeroByte)
{
    {
        WLocations locations;
        EXPECT_EQ(codes_of(locations.root).size(), 9u);
    }
    std::string file = read_file(fSettings.File(kLocationsFileName));
    ASSERT_EQ(file.size(), kLocationStringLength + 1);
    EXPECT_EQ(file.back(), '\0');
    EXPECT_EQ(file.compare(0, kLocationStringLength, LocationString), 0);
}

TEST_F(WLocationsFile, NoSettingsDirectory_IsCreated)
{
    std::string nested = fSettings.Path() + "/not/yet";
    setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
    WLocations locations;
    struct stat info;
    EXPECT_EQ(stat((nested + "/" + kLocationsFileName).c_str(), &info), 0);
}

TEST_F(WLocationsFile, UserFile_IsReadUpToItsFirstZeroByte)
{
    std::string text = "[Main]\nregions=AA\n\n[AA]\nname=Mine\nloc0=Home KHOM ------ ---\n";
    write_file(fSettings.File(kLocationsFileName),
               text + std::string(1, '\0') + "loc1=Ghost KGHO ------ ---\n");
    WLocations locations;
    ASSERT_EQ(codes_of(locations.root), (std::vector<std::string>{"AA"}));
    EXPECT_EQ(codes_of(locations.root->children), (std::vector<std::string>{"KHOM"}));
    EXPECT_EQ(read_file(fSettings.File(kLocationsFileName)).size(), text.size() + 28);
}

TEST_F(WLocationsFile, UnreadableEntry_IsNeverReplaced)
{
    // A directory where the file should be: it cannot be read as a list,
    // and must not be removed or overwritten.
    std::string path = fSettings.File(kLocationsFileName);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    WLocations locations;
    EXPECT_EQ(codes_of(locations.root).size(), 9u);
    EXPECT_TRUE(locations.fileUnreadable);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// A file that gives no station to choose falls back to the built-in list
// and says so; the file stays as it is. A list with a station is the
// user's, however odd the rest of it.
TEST_F(WLocationsFile, FileWithoutStations_GivesTheBuiltInListAndSaysSo)
{
    std::string binary;
    for (int i = 0; i < 4096; i++)
        binary.push_back(char((i * 131 + 7) % 256));
    struct Case {
        const char* what;
        std::string text;
        bool unreadable;
    } cases[] = {
        {"empty", "", true},
        {"binary", binary, true},
        {"a zero byte first", std::string(1, '\0') + "[Main]\nregions=AA\n", true},
        {"text that is no list", "Nothing to see here.\nloc\n", true},
        {"a root without entries", "[Main]\nname=World\nregions=\n", true},
        {"regions that are not there", "[Main]\nregions=AA BB\n\n[CC]\nname=Else\n", true},
        {"one station", "[Main]\nregions=AA\n\n[AA]\nname=Mine\nloc0=Home KHOM ------ ---\n",
         false},
    };
    std::string path = fSettings.File(kLocationsFileName);
    for (const Case& c : cases) {
        write_file(path, c.text);
        WLocations locations;
        EXPECT_EQ(locations.fileUnreadable, c.unreadable) << c.what;
        EXPECT_EQ(codes_of(locations.root).size(), c.unreadable ? 9u : 1u) << c.what;
        EXPECT_EQ(read_file(path), c.text) << c.what << ": the file was changed";
    }

    // Neither is a FIFO ever opened for reading (which would wait for a
    // writer) nor replaced.
    ASSERT_EQ(remove(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    WLocations fromFifo;
    EXPECT_TRUE(fromFifo.fileUnreadable);
    EXPECT_EQ(codes_of(fromFifo.root).size(), 9u);
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A missing file is no fault: it is written and nothing is said.
    ASSERT_EQ(remove(path.c_str()), 0);
    WLocations fresh;
    EXPECT_FALSE(fresh.fileUnreadable);
}

TEST(BuiltInList, RegionsStatesAndCounts)
{
    WLocations locations(LocationString, kLocationStringLength);
    struct Region {
        const char* key;
        const char* name;
        size_t states;
        size_t stations;
    } regions[] = {
        {"US", "United States", 51, 1185},
        {"CA", "Canada", 11, 132},
        {"EU", "Europe", 38, 589},
        {"AF", "Africa", 5, 77},
        {"OZ", "Australasia", 2, 30},
        {"ME", "Middle East", 10, 132},
        {"AS", "Asia", 9, 161},
        {"M_", "Central and South America", 25, 361},
        {"AT", "Atlantic", 2, 5},
    };
    std::vector<const WLocation*> got = children_of(locations.root);
    ASSERT_EQ(got.size(), std::size(regions));
    EXPECT_STREQ(locations.root->code, "Main");

    size_t total = 0;
    for (size_t r = 0; r < got.size(); r++) {
        const Region& want = regions[r];
        const WLocation* region = got[r];
        EXPECT_STREQ(region->code, want.key);
        EXPECT_STREQ(region->name, want.name);
        std::vector<const WLocation*> states = children_of(region);
        EXPECT_EQ(states.size(), want.states) << want.key;
        size_t stations = 0;
        for (const WLocation* state : states) {
            EXPECT_EQ(std::string(state->code).rfind(std::string(want.key) + "_", 0), 0u);
            EXPECT_STRNE(state->name, "") << state->code;
            std::set<std::string> codes;
            for (const WLocation* station : children_of(state)) {
                EXPECT_EQ(station->children, nullptr);
                EXPECT_EQ(strlen(station->code), 4u) << state->code << " " << station->name;
                EXPECT_TRUE(codes.insert(station->code).second)
                    << "duplicate " << station->code << " in " << state->code;
                if (strcmp(want.key, "US") == 0)
                    EXPECT_TRUE(is_zone_code(station->zone)) << station->code;
                else
                    EXPECT_STREQ(station->zone, "------") << station->code;
                EXPECT_STREQ(station->radar, "---");
                stations++;
            }
            EXPECT_GT(codes.size(), 0u) << state->code;
        }
        EXPECT_EQ(stations, want.stations) << want.key;
        total += stations;
    }
    EXPECT_EQ(total, 2672u);
}

TEST(BuiltInList, MatchesTheDataFile)
{
    std::string file = read_file(NIMBOLO_LOCATIONS_TXT);
    EXPECT_EQ(file.size(), kLocationStringLength);
    EXPECT_EQ(file, std::string(LocationString, kLocationStringLength));
    EXPECT_EQ(file.back(), '\n');
    EXPECT_EQ(file.find('\r'), std::string::npos);
}

} // namespace
