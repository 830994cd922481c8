// SPDX-License-Identifier: GPL-3.0-or-later
// The view's hosting that needs no tray: the replicant archive and its
// instantiation, and the tray errors the user is shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/Message.h"
#include "app/Roster.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "desktop/tests/AppletTestSupport.h"
#include "settings/WPrefs.h"
#include "settings/tests/TempSettingsDir.h"
#include "storage/tests/TempDir.h"

namespace
{

// GoogleTest builds a new fixture object for each test, so settings written by one test do not
// reach the next.
class HostingTest : public ::testing::Test
{
protected:
    void SetUp() override { test::use_headless_display(); }

    TempSettingsDir fSettings;
};

TEST_F(HostingTest, Archive_SavesTheSettingsFirstAndNamesProgramAndClass)
{
    auto* prefs = new WPrefs;
    prefs->rgb = make_color(10, 20, 30, 255);
    WView view(BRect(0, 0, 99, 79), prefs);
    BMessage archive;
    // The view and its record are both still alive here, so the colour read back below must have
    // been written by Archive() itself.
    ASSERT_EQ(view.Archive(&archive), B_OK);

    const char* text = nullptr;
    ASSERT_EQ(archive.FindString("add_on", &text), B_OK);
    EXPECT_STREQ(text, kAppSignature);
    bool named = false;
    // "class" can hold several names; the loop runs until an index has no entry and accepts a
    // match at any of them.
    for (int32 i = 0; archive.FindString("class", i, &text) == B_OK; i++)
        named |= strcmp(text, kArchiveClassName) == 0;
    EXPECT_TRUE(named);
    // The copy on the shelf reads the settings file, which has the colour.
    auto stored = std::make_unique<WPrefs>();
    EXPECT_EQ(stored->rgb, make_color(10, 20, 30, 255));
    // A record writes the settings file when it goes, as WriteSettings() in HostingX11Support.h
    // relies on, so this one ends before the replicant reads its settings.
    stored.reset();

    std::unique_ptr<BArchivable> copy(WView::Instantiate(&archive));
    // The cast only borrows the object, which `copy` owns; it gives null for any other class.
    auto* replicant = dynamic_cast<WView*>(copy.get());
    ASSERT_NE(replicant, nullptr);
    EXPECT_EQ(replicant->Bounds(), BRect(0, 0, 99, 79));
    ASSERT_NE(replicant->Prefs(), nullptr);
    EXPECT_EQ(replicant->Prefs()->rgb, make_color(10, 20, 30, 255));
    EXPECT_EQ(replicant->ViewColor(), make_color(10, 20, 30, 255));
}

TEST_F(HostingTest, Instantiate_RefusesArchivesOfOtherClasses)
{
    BMessage other;
    other.AddString("class", "BView");
    // The program matches here, so only the class name can cause the refusal.
    other.AddString("add_on", kAppSignature);
    EXPECT_EQ(WView::Instantiate(&other), nullptr);
    BMessage none;
    EXPECT_EQ(WView::Instantiate(&none), nullptr);
    EXPECT_EQ(WView::Instantiate(nullptr), nullptr);
}

TEST_F(HostingTest, TrayErrors_AreShownWithTheirReason)
{
    TempDir runtime;
    // A fresh runtime directory keeps the test away from a tray host of the user's session.
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    // A program file that cannot be started (never this test program).
    ASSERT_EQ(be_roster->AddAppPath(kAppSignature, "/nonexistent/nimbolo"), B_OK);
    // Must exist before the calls below, whose alerts it collects in order.
    applet::AlertCatcher alerts;
    EXPECT_FALSE(WView::IsInDeskbar());
    WView::AddToDeskbar();
    WView::RemoveFromDeskbar();
    std::vector<std::string> texts = alerts.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("Nimbolo Error: Error Adding to Deskbar \"", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("Nimbolo Error: Error Removing fromt Deskbar \"", 0), 0u) << texts[1];
    // The opening words and both quotes take 41 characters, so a longer text carries a reason.
    EXPECT_GT(texts[0].size(), strlen("Nimbolo Error: Error Adding to Deskbar \"\""));
}

} // namespace
