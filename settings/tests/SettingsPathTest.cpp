// SPDX-License-Identifier: GPL-3.0-or-later
// What stands at the settings file's path: a link is followed and stays a
// link; anything that is not a regular file, and a path that cannot be
// written, is said in one alert and left alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/tests/SettingsFileFixture.h"
#include "storage/Entry.h"

using namespace settings_test;

namespace
{

// Puts one awkward entry at a time at the settings path, constructs a WPrefs there, lets it save
// through Save() or its destructor, and compares gAlerts and the disk with what is expected. The
// record sits in an inner block so that its destructor has run before the disk is checked. Each
// test runs once per AttributeBackend value given at the end. The permission checks may run in a
// forked child, so they return numbers instead of using test assertions.
constexpr uid_t kNobody = 65534;

class SettingsPath : public SettingsFile
{
protected:
    // The settings path, stated as the alerts end with it.
    std::string NotSaved(const char* problem) const
    {
        // The problem is spliced into the middle of a sentence, so it must be a predicate such as
        // "is a socket". Callers compare the whole string, so a change to the alert's wording has
        // to be made here too.
        return std::string("Nimbolo Error: The settings file ") + problem +
               ". It is left alone, and the default settings are used and not saved: " + Path();
    }
};

bool is_link(const std::string& path)
{
    // lstat looks at the entry itself; stat would follow the link and S_ISLNK could never hold. A
    // missing path gives false.
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST_P(SettingsPath, Link_IsFollowedAndStaysALink)
{
    ASSERT_EQ(mkdir(fSettings.File("real").c_str(), 0700), 0);
    std::string target = fSettings.File("real/settings");
    CreateFile(target);
    StoreInt("version", 150, target);
    // The length 5 takes in the terminating zero after the four letters; the comparisons with
    // Stored count it as well.
    Store("opLocCode", B_STRING_TYPE, std::string("KSEA", 5), target);
    // Relative, as links in a dotfiles checkout usually are.
    ASSERT_EQ(symlink("real/settings", Path().c_str()), 0);
    {
        WPrefs prefs;
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_STREQ(prefs.opLocCode, "KSEA");
        // There is no Save() here: the write checked below comes from the destructor at the end of
        // the block.
        prefs.opMetric = false;
    }
    EXPECT_TRUE(is_link(Path())) << "the link was replaced";
    EXPECT_EQ(Stored("opMetric", target), std::string(1, '\0'));
    EXPECT_EQ(Stored("opLocCode", target), std::string("KSEA", 5));

    // A file too old to keep is re-created where the link leads.
    ASSERT_EQ(BEntry(target.c_str()).Remove(), B_OK); // with its store beside it
    CreateFile(target);
    // No version is stored this time, which is what makes the file too old. Its PADK must then
    // give way to the default "----".
    Store("opLocCode", B_STRING_TYPE, std::string("PADK", 5), target);
    {
        WPrefs prefs;
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], kOldAlert);
        EXPECT_STREQ(prefs.opLocCode, "----");
    }
    EXPECT_TRUE(is_link(Path())) << "the link was replaced";
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(Stored("version", target), le32(150));
    EXPECT_EQ(Stored("opLocCode", target), std::string("----", 5));
}

// A directory, FIFO, device, socket or a link to nothing: one alert, the
// entry as it was, and a record of defaults that writes nowhere.
TEST_P(SettingsPath, NotAFile_IsRefusedInOneAlertAndLeftAlone)
{
    // Never created by the test: it is the target of the dangling link, so if it exists later, a
    // save has followed that link.
    std::string elsewhere = fSettings.File("elsewhere");
    std::string directory = fSettings.File("directory");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    struct Case {
        const char* what;
        // An ASSERT in one of these functions leaves only that function, not the test; the lstat
        // after the call then stops the test if no entry was made.
        std::function<void(const std::string&)> make;
        const char* problem;
    } cases[] = {
        {"a directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         "is a directory"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "is a named pipe (FIFO)"},
        {"a link to a device",
         [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); },
         "is a device"},
        {"a socket",
         [](const std::string& p) {
             // bind is what creates the entry in the file system, and the entry outlives close, so
             // the socket is still there when WPrefs looks.
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // Strictly less, because the copy below also needs room for the terminating zero:
             // size() + 1 bytes go into the fixed array.
             ASSERT_LT(p.size(), sizeof(address.sun_path));
             memcpy(address.sun_path, p.c_str(), p.size() + 1);
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
             close(fd);
         },
         "is a socket"},
        {"a link to nothing",
         [&](const std::string& p) { ASSERT_EQ(symlink(elsewhere.c_str(), p.c_str()), 0); },
         "is a link to a file that does not exist"},
        {"a link to a directory",
         [&](const std::string& p) { ASSERT_EQ(symlink(directory.c_str(), p.c_str()), 0); },
         "is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAlerts.clear();
        c.make(Path());
        struct stat before;
        // lstat again, so that for the link cases the mode and inode compared are those of the
        // link and not of its target.
        ASSERT_EQ(lstat(Path().c_str(), &before), 0);
        {
            WPrefs prefs;
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], NotSaved(c.problem));
            EXPECT_STREQ(prefs.opLocCode, "----");
            prefs.opMetric = false;
            // With the destructor this makes two attempts to save, and the alert count after the
            // block must still be one.
            prefs.Save();
        }
        EXPECT_EQ(gAlerts.size(), 1u) << gAlerts.back();
        struct stat after;
        ASSERT_EQ(lstat(Path().c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // A matching inode beside the matching mode speaks against the entry having been removed
        // and made anew with the same type.
        EXPECT_EQ(after.st_ino, before.st_ino);
        struct stat none;
        EXPECT_NE(lstat(elsewhere.c_str(), &none), 0) << "a file was made where the link leads";
        EXPECT_NE(lstat(fSettings.File(".Nimbolo_settings.attr").c_str(), &none), 0);
        std::error_code ignored;
        // Frees the path for the next case. remove_all does not follow a symbolic link, so only
        // the link goes and its target directory remains for the check after the loop.
        std::filesystem::remove_all(Path(), ignored);
    }
    // The directory the link led to stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_P(SettingsPath, NoSettingsDirectory_OneAlert)
{
    // A plain file used as a parent directory fails with "Not a directory" for every user, so this
    // case needs no change of user even as root.
    std::string blocker = fSettings.File("plain-file");
    CreateFile(blocker);
    setenv("XDG_CONFIG_HOME", (blocker + "/sub").c_str(), 1);
    {
        WPrefs prefs;
        prefs.Save();
    }
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Nimbolo Error: The settings directory cannot be used (Not a "
                          "directory); the default settings are used and not saved.");
}

TEST_P(SettingsPath, LinkLoop_OneAlertAndTheLinksStay)
{
    std::string other = fSettings.File("other");
    ASSERT_EQ(symlink(other.c_str(), Path().c_str()), 0);
    ASSERT_EQ(symlink(Path().c_str(), other.c_str()), 0);
    {
        WPrefs prefs;
        prefs.Save();
    }
    ASSERT_EQ(gAlerts.size(), 1u);
    // strerror supplies the reason because its wording depends on the C library.
    EXPECT_EQ(gAlerts[0], "Nimbolo Error: The settings file cannot be reached (" +
                              std::string(strerror(ELOOP)) +
                              "); the default settings are used and not saved: " + Path());
    EXPECT_TRUE(is_link(Path()));
    EXPECT_TRUE(is_link(other));
}

// Runs `check` as a user to whom permissions apply (nobody, in a child,
// when the tests run as root, whom they do not stop) and gives its result:
// 0 or the number of the check that failed.
int as_plain_user(const std::string& tree, const std::function<int()>& check)
{
    if (getuid() != 0)
        return check();
    // The child must own the tree, so that the owner bits set by the test (0500, 0400) are the
    // ones that apply to it.
    std::string chown =
        "chown -R " + std::to_string(kNobody) + ":" + std::to_string(kNobody) + " " + tree;
    if (system(chown.c_str()) != 0)
        return 100;
    pid_t child = fork();
    if (child < 0)
        return 101;
    if (child == 0) {
        // The group has to change first: once the user is no longer root, the process may not
        // change its group.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(102);
        // _exit skips the exit handlers and static destructors copied from the parent. The result
        // travels as an exit status, so check numbers must stay within 255 and clear of 100 to
        // 103, which mean that the setup failed.
        _exit(check());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 103;
    return WEXITSTATUS(status);
}

int report(int number, const std::string& detail)
{
    (void)fprintf(stderr, "check %d: %s\n", number, detail.c_str());
    // Handing the number back lets a check print and fail in one return. Printing matters because
    // gAlerts as changed in a child is not visible to the parent.
    return number;
}

TEST_P(SettingsPath, Unwritable_OneAlertAndAReadOnlyFileIsStillRead)
{
    // Missing, in a directory that cannot take it.
    std::string path = Path();
    // 0500 allows listing and entering the directory but not adding an entry, so creating the file
    // fails.
    ASSERT_EQ(chmod(fSettings.Path().c_str(), 0500), 0);
    int result = as_plain_user(fSettings.Path(), [&] {
        gAlerts.clear();
        {
            WPrefs prefs;
            prefs.Save();
        }
        std::string wanted = "Nimbolo Error: The settings file cannot be created (Permission "
                             "denied); the default settings are used and not saved: " +
                             path;
        if (gAlerts.size() != 1 || gAlerts[0] != wanted)
            return report(1, gAlerts.empty() ? "no alert" : gAlerts.back());
        return access(path.c_str(), F_OK) == 0 ? report(2, "a file was made") : 0;
    });
    EXPECT_EQ(result, 0);

    // Present, but only for reading.
    ASSERT_EQ(chmod(fSettings.Path().c_str(), 0700), 0);
    CreateFile();
    // opMetric is deliberately not stored, so the last check can tell whether a save filled in
    // missing settings.
    StoreInt("version", 150);
    Store("opLocCode", B_STRING_TYPE, std::string("KSEA", 5));
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    // The directory is closed as well, so the file can neither be replaced by a new one nor gain a
    // neighbour.
    ASSERT_EQ(chmod(fSettings.Path().c_str(), 0500), 0);
    result = as_plain_user(fSettings.Path(), [&] {
        gAlerts.clear();
        {
            WPrefs prefs;
            // Shows that the file was read although it cannot be written; the default would be
            // "----".
            if (strcmp(prefs.opLocCode, "KSEA") != 0)
                return report(3, prefs.opLocCode);
            copy_setting(prefs.opLocCode, "PADK");
            prefs.Save();
        }
        std::string wanted = "Nimbolo Error: The settings file cannot be written (Permission "
                             "denied); changes to the settings are not saved: " +
                             path;
        if (gAlerts.size() != 1 || gAlerts[0] != wanted)
            return report(4, gAlerts.empty() ? "no alert" : gAlerts.back());
        return 0;
    });
    EXPECT_EQ(result, 0);
    // Gives back write permission, without which an ordinary user could not delete the directory's
    // contents afterwards.
    ASSERT_EQ(chmod(fSettings.Path().c_str(), 0700), 0);
    EXPECT_EQ(Stored("opLocCode"), std::string("KSEA", 5)) << "the file was written";
    EXPECT_EQ(Stored("opMetric"), "<missing>") << "a missing setting was written";
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsPath,
                         ::testing::Values(AttributeBackend::Automatic, AttributeBackend::Fallback),
                         [](const auto& info) {
                             // Becomes the end of the test's name, as in
                             // Stores/SettingsPath.LinkLoop_OneAlertAndTheLinksStay/Xattr.
                             return info.param == AttributeBackend::Automatic ? "Xattr"
                                                                              : "BesideTheFile";
                         });

} // namespace
