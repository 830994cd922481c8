// SPDX-License-Identifier: GPL-3.0-or-later
// Changes made to the settings file by another program while a record holds
// it: the watcher tells of them, and Reload takes exactly those.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "app/Looper.h"
#include "app/Message.h"
#include "app/tests/AppTestSupport.h"
#include "kernel/OS.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsWatcher.h"
#include "settings/WPrefs.h"
#include "settings/tests/TempSettingsDir.h"

namespace
{

constexpr uint32 kChanged = four_cc("sCHG");

std::vector<std::string> names(const std::vector<const WSetting*>& settings)
{
    std::vector<std::string> out;
    for (const WSetting* setting : settings)
        out.emplace_back(setting->name);
    return out;
}

// Waits up to five seconds for `count` to reach at least `want`.
bool wait_for(const std::atomic<int>& count, int want)
{
    for (bigtime_t end = system_time() + 5000000; system_time() < end; snooze(5000))
        if (count.load() >= want)
            return true;
    return false;
}

class SettingsWatcherTest : public ::testing::Test
{
protected:
    TempSettingsDir fSettings;
};

} // namespace

// Another record (as nimbolo-cli settings set makes one) changes two
// settings and saves: the watcher tells once, and Reload takes those two and
// nothing else -- not the frame this record moved and has not saved yet.
TEST_F(SettingsWatcherTest, AnotherProgramsSaveIsToldAndTakenIn)
{
    WPrefs prefs;
    std::atomic<int> told{0};
    auto* looper = new FunctionLooper([&](BMessage* message) {
        if (message->what == kChanged)
            told++;
    });
    thread_id thread = looper->Run();
    std::string file = fSettings.File(kSettingsFileName);
    auto watcher = std::make_unique<WSettingsWatcher>(file, BMessenger(looper), kChanged);
    ASSERT_EQ(watcher->InitCheck(), B_OK);

    prefs.opWinRect = BRect(50, 60, 150, 140); // moved, not saved yet
    {
        WPrefs other;
        copy_setting(other.opLocCode, "KDEN");
        copy_setting(other.opLocName, "Denver Intl");
        ASSERT_EQ(other.Save(), B_OK);
        // Its destructor saves the same once more.
    }
    ASSERT_TRUE(wait_for(told, 1)) << "the change was not told";
    EXPECT_EQ(names(prefs.Reload()), (std::vector<std::string>{"opLocName", "opLocCode"}));
    EXPECT_STREQ(prefs.opLocCode, "KDEN");
    EXPECT_EQ(prefs.opWinRect, BRect(50, 60, 150, 140));
    // Read once: the same file gives nothing new.
    EXPECT_TRUE(prefs.Reload().empty());

    // This record's own save is seen too, and gives nothing to take.
    int before = told.load();
    ASSERT_EQ(prefs.Save(), B_OK);
    ASSERT_TRUE(wait_for(told, before + 1)) << "the own save was not seen";
    EXPECT_TRUE(prefs.Reload().empty());
    // ... and the next save of the record lands in the file it now holds.
    {
        WPrefs reader;
        EXPECT_EQ(reader.opWinRect, BRect(50, 60, 150, 140));
        EXPECT_STREQ(reader.opLocCode, "KDEN");
    }

    watcher.reset();
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    join_looper_thread(thread);
}

// A value the other program wrote that the record cannot take (a frame off
// any screen) leaves the field; a setting changed back to what the record
// holds is taken silently.
TEST_F(SettingsWatcherTest, ReloadKeepsTheFieldForAnInsaneFrame)
{
    WPrefs prefs;
    {
        WPrefs other;
        other.opInfoRect = BRect(0, 0, -5, -5);
        other.opUpdateSpeed = 45;
        ASSERT_EQ(other.Save(), B_OK);
    }
    EXPECT_EQ(names(prefs.Reload()), (std::vector<std::string>{"opUpdateSpeed"}));
    EXPECT_EQ(prefs.opUpdateSpeed, 45);
    EXPECT_EQ(prefs.opInfoRect, BRect(200, 200, 600, 434));
}

TEST_F(SettingsWatcherTest, AFolderThatCannotBeWatchedIsSaid)
{
    WSettingsWatcher watcher(fSettings.File("absent/Nimbolo_settings"), BMessenger(), kChanged);
    EXPECT_EQ(watcher.InitCheck(), B_ENTRY_NOT_FOUND);
}
