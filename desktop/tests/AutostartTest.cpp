// SPDX-License-Identifier: GPL-3.0-or-later
// "Start at login": the entry in the autostart folder, written, read and
// removed, with the program's path quoted for the Exec key.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "desktop/WAutostart.h"
#include "locale/tests/ScopedLocale.h"
#include "settings/tests/TempSettingsDir.h"

namespace
{

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The comment a session manager lists is the user's language's beside the
// English, keyed by the catalogue's language; English alone where the
// texts are.
TEST(Autostart, TheCommentIsAlsoInTheUsersLanguage)
{
    constexpr char kEnglish[] =
        "\nComment=The current weather at your place, as an icon with the temperature\n";
    const struct {
        const char* locale;
        const char* translated; // nullptr: no translated line
    } kCases[] = {
        {"C", nullptr},
        {"en_US.UTF-8", nullptr},
        {"de_DE.UTF-8",
         "\nComment[de]=Das aktuelle Wetter an Ihrem Ort als Symbol mit der Temperatur\n"},
        {"pt_BR.UTF-8",
         "\nComment[pt_BR]=O tempo atual no seu local, como um ícone com a temperatura\n"},
    };
    TempSettingsDir settings;
    for (const auto& c : kCases) {
        ScopedLocale scope(c.locale, NIMBOLO_CATALOGUES);
        ASSERT_TRUE(scope.Active()) << "tools/install-deps generates " << c.locale;
        ASSERT_EQ(set_autostart(true, "/usr/bin/nimbolo"), B_OK);
        std::string text = read_file(autostart_path());
        EXPECT_NE(text.find(kEnglish), std::string::npos) << c.locale << "\n" << text;
        if (c.translated != nullptr)
            EXPECT_NE(text.find(c.translated), std::string::npos) << c.locale << "\n" << text;
        else
            EXPECT_EQ(text.find("Comment["), std::string::npos) << c.locale << "\n" << text;
        if (system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
            std::string command = "desktop-file-validate '" + autostart_path() + "'";
            EXPECT_EQ(system(command.c_str()), 0) << c.locale << "\n" << text;
        }
    }
}

TEST(Autostart, TheEntryIsWrittenReadAndRemoved)
{
    TempSettingsDir settings;
    std::string path = settings.File("autostart/nimbolo.desktop");
    EXPECT_EQ(autostart_path(), path);
    EXPECT_FALSE(autostart_enabled());

    ASSERT_EQ(set_autostart(true, "/usr/bin/nimbolo"), B_OK);
    EXPECT_TRUE(autostart_enabled());
    std::string text = read_file(path);
    EXPECT_NE(text.find("\nExec=/usr/bin/nimbolo\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Desktop Entry]\nType=Application\n"), 0u) << text;
    // desktop-file-validate, where the tests' machine has it.
    if (system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        std::string command = "desktop-file-validate '" + path + "'";
        EXPECT_EQ(system(command.c_str()), 0) << text;
    }

    // Turned off by the user elsewhere (a session's settings).
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled = false"}) {
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nExec=nimbolo\n" << off << "\n";
        EXPECT_FALSE(autostart_enabled()) << off;
    }
    // Another group's key is not the entry's.
    std::ofstream(path) << "[Desktop Entry]\nExec=nimbolo\n[Desktop Action x]\nHidden=true\n";
    EXPECT_TRUE(autostart_enabled());

    ASSERT_EQ(set_autostart(false, "/usr/bin/nimbolo"), B_OK);
    struct stat info;
    EXPECT_NE(stat(path.c_str(), &info), 0);
    EXPECT_FALSE(autostart_enabled());
    EXPECT_EQ(set_autostart(false, "/usr/bin/nimbolo"), B_OK) << "already off";
}

TEST(Autostart, ThePathIsQuotedForTheExecKey)
{
    struct Case {
        const char* program;
        const char* exec; // as it stands in the file
    } cases[] = {
        {"/usr/bin/nimbolo", "/usr/bin/nimbolo"},
        {"/home/a b/nimbolo", "\"/home/a b/nimbolo\""},
        {"/opt/$HOME/`x`/nimbolo", "\"/opt/\\\\$HOME/\\\\`x\\\\`/nimbolo\""},
        {"/opt/say \"hi\"/nimbolo", "\"/opt/say \\\\\"hi\\\\\"/nimbolo\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/nimbolo", "/opt/100%%/nimbolo"},
        {"/opt/line\nbreak", "\"/opt/line\\nbreak\""},
        {"/opt/a;rm -rf ~", "\"/opt/a;rm -rf ~\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exec_argument(c.program), c.exec) << c.program;
}
