// SPDX-License-Identifier: GPL-3.0-or-later
// The item's icon theme: each set of pictures as PNG files in the hicolor
// layout under a new name, the sizes in index.theme, the set before the
// newest kept and older ones removed, unusable pictures left out, a
// leftover directory emptied, everything gone with the theme.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "deskbar/StatusIconTheme.h"
#include "server/Png.h"
#include "storage/tests/TempDir.h"
#include "support/Errors.h"

using namespace deskbar;

namespace
{

// A square picture whose pixel (x, y) is A = x, R = y, G = size, B = 7.
StatusPixmap picture(int32 size)
{
    StatusPixmap icon;
    icon.width = icon.height = size;
    for (int32 y = 0; y < size; y++)
        for (int32 x = 0; x < size; x++)
            icon.argb.insert(icon.argb.end(), {uint8(x), uint8(y), uint8(size), 7});
    return icon;
}

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

std::string read(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(StatusIconTheme, WritesEachSizeAsThePixelsItHolds)
{
    TempDir dir;
    StatusIconTheme theme;
    std::string name;
    EXPECT_EQ(theme.Write({picture(16)}, "item", &name), B_NO_INIT);
    std::string path = dir.File("theme");
    ASSERT_EQ(theme.SetTo(path), B_OK);
    EXPECT_EQ(theme.Path(), path);

    StatusPixmap wrongSize = picture(20);
    wrongSize.argb.pop_back();
    StatusPixmap notSquare = picture(18);
    notSquare.height = 9;
    ASSERT_EQ(theme.Write({picture(16), picture(22), wrongSize, notSquare, picture(22)}, "nim bolo",
                          &name),
              B_OK);
    EXPECT_EQ(name, "nim_bolo-1");
    for (int32 size : {16, 22}) {
        display::OwnedPixels pixels;
        ASSERT_EQ(display::read_png(theme.File(name, size).c_str(), &pixels), B_OK) << size;
        ASSERT_EQ(pixels.Buffer().width, size);
        EXPECT_EQ(pixels.Buffer().Pixel(5, 3), (5u << 24) | (3u << 16) | (uint32(size) << 8) | 7u);
    }
    EXPECT_FALSE(exists(theme.File(name, 20)));
    EXPECT_FALSE(exists(theme.File(name, 18)));
    std::string index = read(path + "/hicolor/index.theme");
    EXPECT_NE(index.find("Directories=16x16/apps,22x22/apps\n"), std::string::npos) << index;
    EXPECT_NE(index.find("[22x22/apps]\nSize=22\n"), std::string::npos) << index;
    EXPECT_EQ(theme.Write({wrongSize}, "item", &name), B_BAD_VALUE);
    EXPECT_EQ(name, "");
}

TEST(StatusIconTheme, KeepsTheSetBeforeTheNewestAndRemovesItAllWhenItGoes)
{
    TempDir dir;
    std::string path = dir.File("theme");
    // Left over from an earlier process of the same name.
    ASSERT_EQ(system(("mkdir -p " + path + "/hicolor/16x16/apps && touch " + path +
                      "/hicolor/16x16/apps/old.png")
                         .c_str()),
              0);
    std::vector<std::string> names(3);
    {
        StatusIconTheme theme;
        ASSERT_EQ(theme.SetTo(path), B_OK);
        EXPECT_FALSE(exists(path + "/hicolor/16x16/apps/old.png"));
        for (std::string& name : names)
            ASSERT_EQ(theme.Write({picture(16), picture(24)}, "item", &name), B_OK);
        EXPECT_EQ(names[2], "item-3");
        EXPECT_FALSE(exists(theme.File(names[0], 16)));
        EXPECT_FALSE(exists(theme.File(names[0], 24)));
        for (const std::string& kept : {names[1], names[2]}) {
            EXPECT_TRUE(exists(theme.File(kept, 16))) << kept;
            EXPECT_TRUE(exists(theme.File(kept, 24))) << kept;
        }
        // A later set with another size: the index lists every size.
        std::string more;
        ASSERT_EQ(theme.Write({picture(32)}, "item", &more), B_OK);
        EXPECT_NE(read(path + "/hicolor/index.theme")
                      .find("Directories=16x16/apps,24x24/apps,32x32/apps\n"),
                  std::string::npos);
    }
    EXPECT_FALSE(exists(path));
}

TEST(StatusIconTheme, NoRuntimeDirectoryNoTheme)
{
    const char* old = getenv("XDG_RUNTIME_DIR");
    std::string saved = old != nullptr ? old : "";
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(status_icon_theme_path("org.kde.StatusNotifierItem-7-1"), "");
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(status_icon_theme_path("org.kde.StatusNotifierItem-7-1"),
              "/run/user/1000/org_kde_StatusNotifierItem-7-1-icons");
    if (old != nullptr)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    StatusIconTheme theme;
    EXPECT_EQ(theme.SetTo(""), B_IO_ERROR);
}

} // namespace
