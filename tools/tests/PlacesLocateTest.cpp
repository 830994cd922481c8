// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli places locate against a stand-in GeoClue on a private
// system-style bus, in a settings directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "deskbar/tests/BusTestSupport.h"
#include "storage/tests/ScopedEnv.h"
#include "storage/tests/TempDir.h"

using test::BusKind;
using test::PrivateBus;
using test::StandInPeer;

namespace
{

class PlacesLocate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fBus = std::make_unique<PrivateBus>(fBusDir.Path(), BusKind::System);
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
    }
    void StartService(const std::string& option)
    {
        fService = std::make_unique<StandInPeer>(
            std::vector<std::string>{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_GEOCLUE_SERVICE, option},
            std::vector<std::string>{"client", "set ", "start ", "stop"});
        ASSERT_TRUE(fService->ok()) << "the stand-in GeoClue did not start";
    }
    // The command's exit status; its output and errors in *output.
    // `environment`: assignments for the command ("LANGUAGE=de").
    int Cli(const std::string& arguments, std::string* output, const std::string& environment = "")
    {
        output->clear();
        // sh takes the argument after the script as $0, so the quoted program path stays one word.
        // The other two strings are spliced in unquoted for the shell to split: "LANGUAGE=de"
        // becomes an assignment for this command alone.
        std::string line = environment + " \"$0\" " + arguments + " 2>&1";
        return test::run_program({"sh", "-c", line, NIMBOLO_CLI}, output, std::chrono::seconds(30));
    }

    TempDir fBusDir;
    TempDir fSettings;
    // Initialised from fSettings, so it must stay declared after it. Members are destroyed in
    // reverse order: the service goes before the bus, and both before their directories.
    ScopedEnv fConfig{"XDG_CONFIG_HOME", fSettings.Path().c_str()};
    std::unique_ptr<PrivateBus> fBus;
    std::unique_ptr<StandInPeer> fService;
};

} // namespace

TEST_F(PlacesLocate, TheTownNearestToThePositionIsAddedWithItsStation)
{
    StartService("--fix=45.7578,4.8320,5000"); // in Lyon
    std::string output;
    ASSERT_EQ(Cli("places locate", &output), 0) << output;
    EXPECT_EQ(output, "located at 45.7578 4.8320 (within 5000 m)\n"
                      "added 1: Lyon, Auvergne-Rhône-Alpes, France - observed at Lyon / Bron "
                      "(LFLY), 8.8 km\n");
    ASSERT_EQ(Cli("places list", &output), 0) << output;
    // Compares only what precedes the latitude column, leaving the coordinates out.
    EXPECT_EQ(output.substr(0, output.find("\t45.")), "* 1\tLyon\tLFLY\t------");
}

TEST_F(PlacesLocate, TheTownIsNamedInTheUsersLanguage)
{
    if (access("/usr/share/locale/de/LC_MESSAGES/geonames.mo", R_OK) != 0)
        GTEST_SKIP() << "libgeonames-common's German translations are not installed";
    StartService("--fix=47.3769,8.5417,25000"); // in Zürich
    std::string output;
    // Clears LC_ALL and LC_MESSAGES because inherited values would override LANG.
    ASSERT_EQ(Cli("places locate", &output, "LC_ALL= LC_MESSAGES= LANG=C.UTF-8 LANGUAGE=de"), 0)
        << output;
    // The messages are German too; the town's name is what this is about.
    EXPECT_NE(output.find(": Zürich, Kanton Zürich, Schweiz "), std::string::npos) << output;
}

TEST_F(PlacesLocate, NoPositionLeavesTheListAsItWas)
{
    const struct {
        const char* name;
        const char* option; // nullptr: no GeoClue on the bus
        const char* words;
    } cases[] = {
        {"refused", "--refuse", "refused"},
        {"no GeoClue", nullptr, "(GeoClue) is running"},
    };
    std::string output;
    // Gives the list one entry, so that a failed locate has something to leave unchanged.
    ASSERT_EQ(Cli("places add honolulu", &output), 0) << output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.option != nullptr)
            StartService(c.option);
        EXPECT_EQ(Cli("places locate", &output), 1);
        EXPECT_NE(output.find(c.words), std::string::npos) << output;
        ASSERT_EQ(Cli("places list", &output), 0);
        // In "* 1\tHonolulu\t" the first tab is at index 3; searching from 4 finds the one that
        // ends the name.
        EXPECT_EQ(output.substr(0, output.find('\t', 4)), "* 1\tHonolulu") << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1)
            << "one place only: " << output;
        fService.reset();
    }
}
