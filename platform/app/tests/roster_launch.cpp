// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Roster.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "storage/Entry.h"
#include "storage/tests/TempDir.h"
#include "support/tests/eventually.h"

// This program file carries the signature below as a resource (see the
// CMakeLists.txt); a launched copy of it runs only the child test.
namespace
{

constexpr char kSignature[] = "application/x-vnd.Nimbolo-RosterTest";

} // namespace

// Looks up this program's own signature in different letter case, then an unknown signature, then
// one registered by hand.
TEST(Roster, FindsItsOwnProgramFileBySignature)
{
    entry_ref ref;
    ASSERT_EQ(be_roster->FindApp("Application/X-Vnd.Nimbolo-RosterTest", &ref), B_OK)
        << "signatures match without regard to case";
    char self[4096];
    // readlink does not terminate the buffer, so the string compared below is built from the
    // returned length n.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(ref.path, std::string(self, size_t(n)));

    EXPECT_EQ(be_roster->FindApp("application/x-vnd.Nobody", &ref), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(be_roster->AddAppPath("application/x-vnd.Other", "/bin/true"), B_OK);
    ASSERT_EQ(be_roster->FindApp("application/x-vnd.other", &ref), B_OK);
    EXPECT_EQ(ref.path, "/bin/true");
}

TEST(Roster, LaunchStartsTheProgramFileAsANewProcess)
{
    TempDir dir;
    std::string marker = dir.File("launched");
    // The launched program gets the marker path through its environment. It is unset again after
    // Launch, so that RosterChild.WritesMarker skips when this process runs it itself.
    setenv("NIMBOLO_ROSTER_MARKER", marker.c_str(), 1);
    // Without the filter the copy would run the whole suite, including this test, and launch
    // further copies.
    const char* args[] = {"--gtest_filter=RosterChild.WritesMarker"};
    team_id team = 0;
    ASSERT_EQ(be_roster->Launch(kSignature, 1, args, &team), B_OK);
    unsetenv("NIMBOLO_ROSTER_MARKER");
    EXPECT_GT(team, 0);
    // A team id shows only that a process was started; the marker file shows that its code ran,
    // which may take a moment.
    EXPECT_TRUE(eventually([&] { return BEntry(marker.c_str()).Exists(); }))
        << "the launched program never ran";

    entry_ref missing("/nonexistent/program");
    EXPECT_EQ(be_roster->Launch(&missing, 0, nullptr), B_ENTRY_NOT_FOUND);
}

TEST(RosterChild, WritesMarker)
{
    const char* marker = getenv("NIMBOLO_ROSTER_MARKER");
    if (marker == nullptr)
        GTEST_SKIP() << "runs only when launched by the roster test";
    std::ofstream(marker) << "ran\n";
}
