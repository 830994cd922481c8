// SPDX-License-Identifier: GPL-3.0-or-later
// The file of the alerts notified: lines that read and lines that do not
// (hostile ones included), ids of any bytes written and read back, a
// file read up to its bound only, the pruning by time and by number, the
// file replaced whole, a link to it followed, and what is no file left
// alone.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "desktop/WNotifiedAlerts.h"
#include "storage/tests/TempDir.h"
#include "support/Errors.h"

namespace
{

std::vector<std::string> ids_of(const std::vector<WNotifiedAlert>& alerts)
{
    std::vector<std::string> ids;
    for (const WNotifiedAlert& alert : alerts)
        ids.push_back(alert.id);
    return ids;
}

WAlert shown_alert(const std::string& id)
{
    WAlert alert;
    alert.id = id;
    return alert;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(NotifiedAlerts, ParseKeepsTheLinesThatReadAndSkipsTheRest)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> ids;
    };
    const std::string longId(kMaxNotifiedLine, 'x');
    static const char kRaw[] = "urn\x01"
                               "a 1\nurn\ta 1\nurn\0a 1\n";
    const Case cases[] = {
        {"two lines", "urn:a 100\nurn:b 200\n", {"urn:a", "urn:b"}},
        {"the last line without its line feed", "urn:a 100\nurn:b 200", {"urn:a", "urn:b"}},
        {"an id twice", "urn:a 100\nurn:a 300\n", {"urn:a"}},
        {"escaped bytes", "urn%20a%0A 1\n", {"urn a\n"}},
        {"no time", "urn:a\nurn:b 2\n", {"urn:b"}},
        {"no id", " 100\nurn:b 2\n", {"urn:b"}},
        {"a negative time", "urn:a -1\nurn:b 2\n", {"urn:b"}},
        {"a time with more after it", "urn:a 10x\nurn:b 2 3\nurn:c 2\r\n", {}},
        {"a time beyond any", "urn:a 99999999999999999999999\n", {}},
        {"bad escapes", "urn%4 1\nurn%zz 1\nurn% 1\nurn%4g 1\n", {}},
        {"raw control bytes and blanks", std::string(kRaw, sizeof(kRaw) - 1), {}},
        {"a line too long", longId + " 1\nurn:b 2\n", {"urn:b"}},
        {"binary", std::string("\xff\xfe\x00\x01\n\n\n", 7), {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids_of(parse_notified_alerts(c.text)), c.ids) << c.what;
}

TEST(NotifiedAlerts, IdsOfAnyBytesAreWrittenOnTheirLineAndReadBack)
{
    std::vector<WNotifiedAlert> alerts = {
        {"urn:oid:2.49.0.1.840.0.5a1c.001.1", 1767000000},
        {"with space, % and\nline feed", 5},
        {std::string("nul\0and \xc3\xa9", 10), 0},
    };
    std::string text = format_notified_alerts(alerts);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(parse_notified_alerts(text), alerts);
    // One that would make a line too long is left out, not cut.
    std::vector<WNotifiedAlert> overlong = {{std::string(kMaxNotifiedLine / 3, '\n'), 1},
                                            {"urn:b", 2}};
    EXPECT_EQ(ids_of(parse_notified_alerts(format_notified_alerts(overlong))),
              std::vector<std::string>{"urn:b"});
}

TEST(NotifiedAlerts, PruneDropsThosePastTheirTimeUnlessShownThenTheSurplus)
{
    const time_t now = 1767000000;
    struct Case {
        const char* what;
        std::vector<WNotifiedAlert> alerts;
        std::vector<std::string> shown;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"past its time", {{"old", now - 1}, {"new", now + 1}}, {}, {"new"}},
        {"past its time but shown", {{"old", now - 1}, {"new", now + 1}}, {"old"}, {"old", "new"}},
    };
    for (const Case& c : cases) {
        std::vector<WNotifiedAlert> alerts = c.alerts;
        std::vector<WAlert> shown;
        for (const std::string& id : c.shown)
            shown.push_back(shown_alert(id));
        prune_notified_alerts(&alerts, shown, now);
        EXPECT_EQ(ids_of(alerts), c.kept) << c.what;
    }

    // Beyond the bound: the shown ones and those to be forgotten last stay,
    // in the order of the file.
    std::vector<WNotifiedAlert> many;
    for (size_t i = 0; i < kMaxNotifiedAlerts + 10; i++)
        many.push_back({"id" + std::to_string(i), now + time_t(i)});
    prune_notified_alerts(&many, {shown_alert("id0")}, now);
    ASSERT_EQ(many.size(), kMaxNotifiedAlerts);
    EXPECT_EQ(many[0].id, "id0");
    EXPECT_EQ(many[1].id, "id11");
    EXPECT_EQ(many.back().id, "id" + std::to_string(kMaxNotifiedAlerts + 9));

    // The times themselves: past the end, or past the notice without one.
    WAlert ending = shown_alert("a");
    ending.until = now + 3600;
    EXPECT_EQ(notified_forget_time(ending, now), now + 3600 + kNotifiedGrace);
    EXPECT_EQ(notified_forget_time(shown_alert("b"), now), now + kNotifiedWithoutEnd);
}

TEST(NotifiedAlerts, TheFileIsReadUpToItsBoundAndReplacedWhole)
{
    TempDir dir;
    std::string path = dir.File(kNotifiedAlertsFile);
    WNotifiedFile file(path);
    EXPECT_TRUE(file.Read().empty());

    // Nothing changed: nothing written.
    EXPECT_EQ(file.Change([](std::vector<WNotifiedAlert>*) { return false; }), B_OK);
    EXPECT_EQ(slurp(path), "");
    struct stat info;

    EXPECT_EQ(file.Change([](std::vector<WNotifiedAlert>* alerts) {
        alerts->push_back({"urn:a", 10});
        return true;
    }),
              B_OK);
    EXPECT_EQ(slurp(path), "urn:a 10\n");
    EXPECT_NE(stat((path + ".tmp").c_str(), &info), 0) << "the temporary file was left";

    // A huge file: the lines within the bound count, the one cut there
    // does not.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 100000; i++)
            out << "urn:oid:2.49.0.1.840.0." << i << " 1767000000\n";
    }
    std::vector<WNotifiedAlert> read = file.Read();
    ASSERT_FALSE(read.empty());
    size_t bytes = 0;
    for (size_t i = 0; i < read.size(); i++) {
        EXPECT_EQ(read[i].id, "urn:oid:2.49.0.1.840.0." + std::to_string(i));
        bytes += read[i].id.size() + std::string(" 1767000000\n").size();
    }
    EXPECT_LE(bytes, kMaxNotifiedFile);
    EXPECT_GT(bytes + 64, kMaxNotifiedFile);

    // No file at all: the changes are made, nothing is written.
    WNotifiedFile none("");
    bool asked = false;
    EXPECT_EQ(none.Change([&](std::vector<WNotifiedAlert>*) { return asked = true; }), B_NO_INIT);
    EXPECT_TRUE(asked);
}

// What stands at the path is looked at as for the settings file: a link
// to a regular file is followed and stays a link, the file it leads to
// replaced (its temporary file beside it); anything else is left alone,
// read as nothing, and Change says what stands there.
TEST(NotifiedAlerts, ALinkIsFollowedAndWhatIsNoFileIsLeftAlone)
{
    enum class Expect { Written, LeftAlone };
    struct Case {
        const char* what;
        std::function<void(const std::string& path, const std::string& dir)> make;
        Expect expect;
        const char* problem; // for one left alone
    };
    const auto link_to = [](const char* target) {
        return [target](const std::string& path, const std::string& dir) {
            ASSERT_EQ(symlink((dir + "/" + target).c_str(), path.c_str()), 0);
        };
    };
    const Case cases[] = {
        {"a link to a file", link_to("real/notified"), Expect::Written, nullptr},
        {"a relative link to a file",
         [](const std::string& path, const std::string&) {
             ASSERT_EQ(symlink("real/notified", path.c_str()), 0);
         },
         Expect::Written, nullptr},
        {"a link to a link to a file",
         [](const std::string& path, const std::string& dir) {
             ASSERT_EQ(symlink((dir + "/real/notified").c_str(), (dir + "/middle").c_str()), 0);
             ASSERT_EQ(symlink((dir + "/middle").c_str(), path.c_str()), 0);
         },
         Expect::Written, nullptr},
        {"a FIFO",
         [](const std::string& path, const std::string&) {
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         Expect::LeftAlone, "is a named pipe (FIFO)"},
        {"a directory",
         [](const std::string& path, const std::string&) {
             ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
         },
         Expect::LeftAlone, "is a directory"},
        {"a link to a FIFO", link_to("real/fifo"), Expect::LeftAlone, "is a named pipe (FIFO)"},
        {"a link to a directory", link_to("real"), Expect::LeftAlone, "is a directory"},
        {"a link that leads nowhere", link_to("real/none"), Expect::LeftAlone,
         "is a link to a file that does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
        ASSERT_EQ(mkfifo(dir.File("real/fifo").c_str(), 0600), 0);
        std::string target = dir.File("real/notified");
        {
            std::ofstream(target) << "urn:old 10\n";
        }
        std::string path = dir.File(kNotifiedAlertsFile);
        ASSERT_NO_FATAL_FAILURE(c.make(path, dir.Path()));
        struct stat before;
        ASSERT_EQ(lstat(path.c_str(), &before), 0);

        WNotifiedFile file(path);
        std::string problem;
        status_t status = file.Change(
            [](std::vector<WNotifiedAlert>* alerts) {
                alerts->push_back({"urn:a", 20});
                return true;
            },
            &problem);
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0) << "what stood at the path went";
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the path was replaced";
        EXPECT_NE(stat(dir.File("real/notified.tmp").c_str(), &after), 0)
            << "a temporary file was left beside the target";
        EXPECT_NE(stat((path + ".tmp").c_str(), &after), 0)
            << "a temporary file was left beside the path";
        if (c.expect == Expect::Written) {
            EXPECT_EQ(status, B_OK);
            EXPECT_EQ(slurp(target), "urn:old 10\nurn:a 20\n");
            EXPECT_EQ(ids_of(file.Read()), (std::vector<std::string>{"urn:old", "urn:a"}));
        } else {
            EXPECT_EQ(status, B_BAD_TYPE);
            EXPECT_EQ(problem, c.problem);
            EXPECT_TRUE(file.Read().empty());
            EXPECT_EQ(slurp(target), "urn:old 10\n");
            EXPECT_NE(stat(dir.File("real/none").c_str(), &after), 0)
                << "a file was made where a link leads";
        }
    }
}

// A FIFO or a link left where the temporary file goes is not written
// through: the file is written all the same, and they go.
TEST(NotifiedAlerts, WhatStandsWhereTheTemporaryFileGoesIsNotWrittenThrough)
{
    TempDir dir;
    std::string path = dir.File(kNotifiedAlertsFile);
    std::string elsewhere = dir.File("elsewhere");
    {
        std::ofstream(elsewhere) << "keep\n";
    }
    const std::function<void(const std::string&)> leftovers[] = {
        [](const std::string& tmp) { ASSERT_EQ(mkfifo(tmp.c_str(), 0600), 0); },
        [&](const std::string& tmp) { ASSERT_EQ(symlink(elsewhere.c_str(), tmp.c_str()), 0); },
    };
    int n = 0;
    for (const auto& leave : leftovers) {
        ASSERT_NO_FATAL_FAILURE(leave(path + ".tmp"));
        WNotifiedFile file(path);
        std::string id = "urn:" + std::to_string(n++);
        EXPECT_EQ(file.Change([&](std::vector<WNotifiedAlert>* alerts) {
            alerts->push_back({id, 1});
            return true;
        }),
                  B_OK);
        EXPECT_EQ(ids_of(file.Read()).back(), id);
        EXPECT_EQ(slurp(elsewhere), "keep\n");
    }
}

} // namespace
