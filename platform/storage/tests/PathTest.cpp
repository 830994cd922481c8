// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Path.h"
#include "storage/FindDirectory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "storage/tests/ScopedEnv.h"
#include "storage/tests/TempDir.h"

// Checks that paths are joined as plain text and that the settings directory is chosen from the
// environment. The path test needs no files, as it only compares text. The directory test uses a
// temporary directory and sets the variables in inner scopes, so that they are restored before the
// next step.
TEST(Path, AppendJoinsWithoutNormalising)
{
    // The rows cover the joins that could go wrong: a base that already ends in a slash, the root,
    // a leaf with "..", and an empty leaf, which must not add a slash.
    struct Case {
        const char* base;
        const char* leaf;
        const char* expected;
    } cases[] = {
        {"/home/u/.config", "Nimbolo_settings", "/home/u/.config/Nimbolo_settings"},
        {"/home/u/.config/", "a/b", "/home/u/.config/a/b"},
        {"/", "etc", "/etc"},
        {"/a", "../b", "/a/../b"},
        {"/a", "", "/a"},
    };
    for (const Case& c : cases) {
        BPath path(c.base);
        ASSERT_EQ(path.Append(c.leaf), B_OK) << c.base << " + " << c.leaf;
        EXPECT_STREQ(path.Path(), c.expected);
    }
    BPath path("/a/b/leaf");
    EXPECT_STREQ(path.Leaf(), "leaf");
    BPath parent;
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/a/b");
    EXPECT_EQ(path.Append("/absolute"), B_BAD_VALUE);
    EXPECT_EQ(BPath("relative").InitCheck(), B_BAD_VALUE);
    // A path that was never set has the status B_NO_INIT, and Path() gives null for any status but
    // B_OK.
    EXPECT_EQ(BPath().Path(), nullptr);
}

TEST(FindDirectory, SettingsFromXdgConfigHomeElseHomeConfig)
{
    TempDir dir;
    BPath path;
    {
        std::string config = dir.File("cfg");
        ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
        EXPECT_EQ(std::string(path.Path()), config);
        struct stat info;
        // This must come before the call with true, which creates the directory.
        EXPECT_NE(stat(config.c_str(), &info), 0) << "not created unless asked";
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
        EXPECT_EQ(stat(config.c_str(), &info), 0);
    }
    {
        // A relative value is passed over, as the XDG base directory rules ask, so the result must
        // come from HOME.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
        ScopedEnv home("HOME", dir.Path().c_str());
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
        EXPECT_EQ(std::string(path.Path()), dir.Path() + "/.config");
    }
}
