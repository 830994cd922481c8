// SPDX-License-Identifier: GPL-3.0-or-later
// The StatusNotifierItem on a private session bus with the stand-in watcher
// and host: it registers once a watcher with a host is there and it has
// something to show, publishes its content byte for byte, serves the
// dbusmenu calls (layouts of a part, filtered properties, unknown ids),
// hands clicks and the host's requests to its owner, and tells the owner
// whether it is shown as the host comes and goes. Without a session bus it
// does not start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Messenger.h"
#include "deskbar/StatusNotifierItem.h"
#include "deskbar/TrayContent.h"
#include "deskbar/tests/BusTestSupport.h"
#include "interface/Bitmap.h"
#include "interface/tests/WidgetTestSupport.h"
#include "storage/tests/TempDir.h"
#include "support/Errors.h"

using namespace deskbar;
using namespace test;

namespace
{

// Upper bound for the polls on eventually(): a check that comes true ends its wait early, so only
// a failing test spends the full ten seconds.
constexpr std::chrono::milliseconds kWait(10000);
// In microseconds, unlike the wait above: 5000000 is five seconds.
constexpr bigtime_t kWatcherWait = 5000000;

// Every call builds equal content, so a test can change one field and know that nothing else
// differs. The label is a parameter because it changes the menu alone.
StatusContent sample_content(const char* firstLabel = "First")
{
    StatusContent content;
    content.id = "sample";
    content.title = "Sample";
    // Two pixels: half-transparent dark blue, then opaque red.
    content.icons.push_back({2, 1, {0x80, 0x10, 0x20, 0x30, 0xff, 0xff, 0x00, 0x00}});
    content.toolTipTitle = "Where";
    content.toolTipText = "Line one\nLine two";
    // Each entry is label, separator, enabled, marked. The tests see them under the menu ids 1 to
    // 4, one more than their index here, because id 0 is the menu's root.
    content.menu = {{firstLabel, false, true, true},
                    {"", true, true, false},
                    {"Disabled", false, false, false},
                    {"Last", false, true, false}};
    return content;
}

class StatusItem : public ::testing::Test
{
protected:
    // The bus comes first, since the watcher and the item that the tests start later connect to
    // it.
    void SetUp() override
    {
        fBus = std::make_unique<PrivateBus>(fDir.Path());
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
        // Held by a plain pointer: TearDown() finishes it with End() and nothing in the fixture
        // deletes it.
        fEvents = new TargetLooper;
        // The item's icon theme goes there.
        if (const char* old = getenv("XDG_RUNTIME_DIR"); old != nullptr)
            fOldRuntime = old;
        // Keeps the icon files out of the user's real runtime directory. The property test expects
        // IconThemePath to begin with this path.
        setenv("XDG_RUNTIME_DIR", fDir.Path().c_str(), 1);
    }
    // Takes things down against their dependencies: the item goes while its owner's looper and the
    // bus still exist, then the watcher, and the bus only when none of its users is left.
    void TearDown() override
    {
        fItem.reset();
        fWatcher.reset();
        fEvents->End();
        fBus.reset();
        // A variable that was not set before leaves fOldRuntime empty and is unset again, so that
        // the next test does not inherit the path of a deleted directory.
        if (fOldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", fOldRuntime.c_str(), 1);
    }

    // A fatal assertion in a helper returns from the helper only. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well, instead of going on with a watcher that is not
    // there.
    void StartWatcher(Host host = Host::Registered)
    {
        // The new watcher is built before the assignment destroys an old one. A test that replaces
        // its watcher therefore resets fWatcher first, or two would be on the bus together.
        fWatcher = std::make_unique<StandInWatcher>(host);
        ASSERT_TRUE(fWatcher->ok()) << "the stand-in watcher did not start";
    }
    void StartItem()
    {
        // As with the watcher, a test resets fItem before it starts a second item. Both items
        // would report to the same fEvents.
        fItem = std::make_unique<StatusNotifierItem>(BMessenger(fEvents));
        ASSERT_EQ(fItem->Start(), B_OK);
    }
    // Starts the item with the sample content; it registers.
    void StartRegistered()
    {
        ASSERT_NO_FATAL_FAILURE(StartWatcher());
        ASSERT_NO_FATAL_FAILURE(StartItem());
        // The content is set only after the watcher has been found, so the registration awaited
        // below is caused by SetContent().
        ASSERT_TRUE(fItem->WaitForWatcher(kWatcherWait));
        fItem->SetContent(sample_content());
        ASSERT_EQ(fWatcher->WaitForEvent("registered "), "registered " + fItem->BusName());
        // The watcher's event and the owner's message travel separately, so seeing the first does
        // not mean that the second has arrived. Tests that use this helper begin with Shown() at
        // 1.
        ASSERT_TRUE(eventually([&] { return Shown() == 1; }, kWait));
    }
    // The messages of one kind the item sent its owner.
    std::vector<BMessage> Sent(uint32 what)
    {
        std::vector<BMessage> found;
        for (const BMessage& message : fEvents->Received()) {
            if (message.what == what)
                found.push_back(message);
        }
        return found;
    }
    // What the item said last about being shown: 1, 0, or -1 for nothing.
    int Shown()
    {
        std::vector<BMessage> told = Sent(kMsgStatusItemShown);
        bool shown = false;
        if (told.empty() || told.back().FindBool("shown", &shown) != B_OK)
            return -1;
        return shown ? 1 : 0;
    }
    // A command about the item, with the lines of its answer up to "end".
    std::vector<std::string> Ask(const std::string& command, const std::string& arguments = "")
    {
        return fWatcher->Ask(command + " " + fItem->BusName() + arguments, "end");
    }
    // For commands that are answered with a single line and no closing "end".
    std::string AskOne(const std::string& command, const std::string& arguments = "")
    {
        return fWatcher->AskOne(command + " " + fItem->BusName() + arguments);
    }

    // Declared first and so destroyed last: the directory outlasts the bus that was started in it.
    TempDir fDir;
    std::string fOldRuntime;
    std::unique_ptr<PrivateBus> fBus;
    TargetLooper* fEvents = nullptr;
    std::unique_ptr<StandInWatcher> fWatcher;
    std::unique_ptr<StatusNotifierItem> fItem;
};

TEST_F(StatusItem, NoSessionBus_DoesNotStart)
{
    // Names a socket that no test creates, so the connection fails whatever bus SetUp() started.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + fDir.Path() + "/none").c_str(), 1);
    // The braces matter: with round ones this line would declare a function taking a BMessenger
    // named fEvents, not an item.
    StatusNotifierItem item{BMessenger(fEvents)};
    EXPECT_EQ(item.Start(), B_NAME_NOT_FOUND);
    // Waiting on an item that did not start must report failure too.
    EXPECT_FALSE(item.WaitForWatcher(kWatcherWait));
}

TEST_F(StatusItem, NoWatcherOrNoHost_NotRegistered)
{
    ASSERT_NO_FATAL_FAILURE(StartItem());
    EXPECT_FALSE(fItem->WaitForWatcher(kWatcherWait));
    fItem->SetContent(sample_content());
    // Expects 0 and not -1: the owner is told outright that the item is not shown, it does not
    // have to conclude that from silence.
    EXPECT_TRUE(eventually([&] { return Shown() == 0; }, kWait));

    // A watcher without a host: still nothing to register with.
    fItem.reset();
    ASSERT_NO_FATAL_FAILURE(StartWatcher(Host::Missing));
    ASSERT_NO_FATAL_FAILURE(StartItem());
    EXPECT_FALSE(fItem->WaitForWatcher(kWatcherWait));
    fItem->SetContent(sample_content());
    // That nothing happens can only be checked for a limited time. An empty string means that no
    // such event came within it.
    EXPECT_EQ(fWatcher->WaitForEvent("registered ", std::chrono::milliseconds(300)), "");
    // The first item's message is still in fEvents, so Shown() may be 0 without a word from this
    // item. The check is only that nobody claimed to be shown.
    EXPECT_NE(Shown(), 1);
}

TEST_F(StatusItem, RegistersOnceItHasContent_PropertiesAsGiven)
{
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    ASSERT_NO_FATAL_FAILURE(StartItem());
    ASSERT_TRUE(fItem->WaitForWatcher(kWatcherWait));
    // Nothing to show yet: a host would show an empty item.
    EXPECT_EQ(fWatcher->WaitForEvent("registered ", std::chrono::milliseconds(300)), "");
    fItem->SetContent(sample_content());
    EXPECT_EQ(fWatcher->WaitForEvent("registered "), "registered " + fItem->BusName());
    EXPECT_TRUE(eventually([&] { return Shown() == 1; }, kWait));

    // The answer is compared as a whole, so an extra, missing or reordered property fails as well
    // as a wrong value. The 8 after "pixmap 2x1" is the byte count: 2 x 1 pixels of 4 bytes.
    std::vector<std::string> props = Ask("props");
    // A picture that is not square has no icon file: no icon name.
    std::vector<std::string> expected{"prop AttentionIconName ",
                                      "prop Category ApplicationStatus",
                                      "prop IconName ",
                                      "pixmap 2x1 8",
                                      "prop IconThemePath " + fDir.Path() +
                                          "/org_kde_StatusNotifierItem-" +
                                          std::to_string(getpid()) + "-1-icons",
                                      "prop Id sample",
                                      "prop ItemIsMenu 0",
                                      "prop Menu /MenuBar",
                                      "prop OverlayIconName ",
                                      "prop Status Active",
                                      "prop Title Sample",
                                      "tooltip title Where",
                                      "tooltip text Line one\\nLine two",
                                      "prop WindowId 0",
                                      "end"};
    EXPECT_EQ(props, expected);
    // Reads single pixels back: the first one's bytes 80 10 20 30 must arrive as alpha, red,
    // green, blue, neither swapped nor multiplied by alpha.
    EXPECT_EQ(AskOne("pixel", " 2 0 0"), "pixel 80102030");
    EXPECT_EQ(AskOne("pixel", " 2 1 0"), "pixel ffff0000");
}

TEST_F(StatusItem, Menu_LayoutsPropertiesAndUnknownIds)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    struct Case {
        // The item to start at, the depth and the wanted property names. Depth 0 gives the item
        // alone, 1 adds its children and -1 sets no limit. Without names all properties come.
        std::string arguments;
        std::vector<std::string> answer; // without the revision's line
    };
    const std::string root = "root 0 children-display=submenu";
    const Case cases[] = {
        {"",
         {root, "item 1 enabled=1 label=First toggle-state=1 toggle-type=checkmark visible=1",
          "item 2 type=separator visible=1", "item 3 enabled=0 label=Disabled visible=1",
          "item 4 enabled=1 label=Last visible=1", "end"}},
        {" 0 0", {root, "end"}},
        {" 0 1 label",
         {"root 0 ", "item 1 label=First", "item 2 ", "item 3 label=Disabled", "item 4 label=Last",
          "end"}},
        {" 3 -1", {"root 3 enabled=0 label=Disabled visible=1", "end"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> answer = Ask("layout", c.arguments);
        // Fatal, as the lines below index the first element.
        ASSERT_FALSE(answer.empty()) << c.arguments;
        ASSERT_EQ(answer[0].rfind("revision ", 0), 0u) << answer[0];
        // The revision shares its line with the root.
        answer[0] = answer[0].substr(answer[0].find(" root ") + 1);
        EXPECT_EQ(answer, c.answer) << "layout" << c.arguments;
    }
    EXPECT_EQ(Ask("layout", " 9 -1").back(), "error org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(AskOne("property", " 1 label"), "value First");
    EXPECT_EQ(AskOne("property", " 3 enabled"), "value 0");
    // An unknown id and, below it, a known entry without the asked property are both refused with
    // an error, not answered with an empty value.
    EXPECT_EQ(AskOne("property", " 9 label"), "error org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(AskOne("property", " 1 icon-name"), "error org.freedesktop.DBus.Error.InvalidArgs");
    // A group request is more lenient than a single one: the unknown id 9 is left out, and the
    // others come in the order asked for, 4 before 1.
    EXPECT_EQ(Ask("group", " 4,9,1 label"),
              (std::vector<std::string>{"item 4 label=Last", "item 1 label=First", "end"}));
}

TEST_F(StatusItem, Clicks_OnlyEntriesThatCanBeChosenReachTheOwner)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    // A separator, a disabled entry and the root do nothing.
    for (const char* id : {" 2", " 3", " 0", " 1"})
        EXPECT_EQ(AskOne("click", id), "ok") << id;
    // An entry that cannot be chosen is still a valid id and was answered "ok" above; an id that
    // does not exist is an error.
    EXPECT_EQ(AskOne("click", " 9"), "error org.freedesktop.DBus.Error.InvalidArgs");
    // In a batch, one unknown id does not spoil the rest: 4 is delivered, 9 is reported back, and
    // the separator 2 is accepted without effect.
    EXPECT_EQ(AskOne("events", " 4,9,2"), "unknown 9");
    // Waits for at least two, then demands exactly two, so that a click let through by mistake
    // shows up as a wrong count instead of a timeout.
    ASSERT_TRUE(eventually([&] { return Sent(kMsgStatusMenuClicked).size() >= 2; }, kWait));
    std::vector<BMessage> clicks = Sent(kMsgStatusMenuClicked);
    ASSERT_EQ(clicks.size(), 2u);
    // The owner gets the index into its own menu vector, separators counted: id 1 is index 0 and
    // id 4 is index 3. The default of -1 keeps a missing field from passing as index 0.
    EXPECT_EQ(clicks[0].GetInt32("index", -1), 0);
    EXPECT_EQ(clicks[1].GetInt32("index", -1), 3);
}

TEST_F(StatusItem, HostRequests_ReachTheOwnerWithTheirPoint)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    struct Case {
        const char* method;
        StatusAction action;
    };
    // Drives both loops: the calls are made in this order, and the messages are expected in the
    // same order.
    const Case cases[] = {{"Activate", StatusAction::Activate},
                          {"SecondaryActivate", StatusAction::SecondaryActivate},
                          {"ContextMenu", StatusAction::ContextMenu}};
    for (const Case& c : cases)
        EXPECT_EQ(AskOne("call", std::string(" ") + c.method + " 30 -4"), "ok") << c.method;
    ASSERT_TRUE(eventually([&] { return Sent(kMsgStatusItemAction).size() >= 3; }, kWait));
    std::vector<BMessage> actions = Sent(kMsgStatusItemAction);
    ASSERT_EQ(actions.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(actions[i].GetInt32("action", -1), int32(cases[i].action)) << cases[i].method;
        BPoint where;
        // The point was sent as 30 -4. The negative coordinate shows that the sign survives the
        // way to the owner.
        ASSERT_EQ(actions[i].FindPoint("where", &where), B_OK);
        EXPECT_EQ(where, BPoint(30, -4));
    }
}

TEST_F(StatusItem, Scroll_ReachesTheOwnerWithItsDeltaAndAxis)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    EXPECT_EQ(AskOne("scroll", " 120 vertical"), "ok");
    // The axis is given with a capital here and without one above; both spellings must be
    // understood.
    EXPECT_EQ(AskOne("scroll", " -3 Horizontal"), "ok");
    ASSERT_TRUE(eventually([&] { return Sent(kMsgStatusItemAction).size() >= 2; }, kWait));
    std::vector<BMessage> actions = Sent(kMsgStatusItemAction);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].GetInt32("action", -1), int32(StatusAction::Scroll));
    EXPECT_EQ(actions[0].GetInt32("delta", 0), 120);
    // The defaults here and in the last check are the opposite of what is expected, so a message
    // without the field fails in both directions.
    EXPECT_TRUE(actions[0].GetBool("vertical", false));
    EXPECT_EQ(actions[1].GetInt32("delta", 0), -3);
    EXPECT_FALSE(actions[1].GetBool("vertical", true));
}

TEST_F(StatusItem, FollowsTheHostAndTheWatcher_NewContentIsSignalled)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    // The first line holds the revision and the root's properties. The latter stay the same in
    // this test, so comparing the lines compares the revisions.
    std::string revision = Ask("layout")[0];

    // The same content again signals nothing; each change its own signal.
    fWatcher->ForgetEvents();
    fItem->SetContent(sample_content());
    StatusContent tip = sample_content();
    tip.toolTipText = "Line three";
    fItem->SetContent(tip);
    EXPECT_NE(fWatcher->WaitForEvent("signal NewToolTip "), "");
    StatusContent picture = tip;
    // Byte 7 is the blue of the second pixel, which goes from 0x00 to 0x40. The size stays the
    // same, so the change must be found in the pixel data.
    picture.icons[0].argb[7] = 0x40;
    fItem->SetContent(picture);
    EXPECT_NE(fWatcher->WaitForEvent("signal NewIcon "), "");
    StatusContent title = picture;
    title.title = "Other";
    fItem->SetContent(title);
    EXPECT_NE(fWatcher->WaitForEvent("signal NewTitle "), "");
    // The three expected signals have been taken by the waits above, so whatever still matches
    // this prefix is one too many, including one for the repeated content at the start.
    EXPECT_EQ(fWatcher->WaitForEvent("signal ", std::chrono::milliseconds(300)), "")
        << "more than one signal a change";
    // The same menu keeps its revision; another one has a new one.
    EXPECT_EQ(Ask("layout")[0], revision);
    // Also puts back the old title, tooltip and picture, but only the renamed entry can change the
    // menu's revision.
    fItem->SetContent(sample_content("Renamed"));
    EXPECT_TRUE(eventually([&] { return Ask("layout")[0] != revision; }, kWait));

    // The watcher stays on the bus and only its host goes. When the host returns, the item must
    // register again by itself, without new content.
    EXPECT_EQ(fWatcher->AskOne("host off"), "ok");
    EXPECT_TRUE(eventually([&] { return Shown() == 0; }, kWait)) << "shown without a host";
    EXPECT_EQ(fWatcher->AskOne("host on"), "ok");
    EXPECT_EQ(fWatcher->WaitForEvent("registered "), "registered " + fItem->BusName());
    EXPECT_TRUE(eventually([&] { return Shown() == 1; }, kWait));

    // Now the watcher itself leaves the bus. It is gone before its successor starts, so the item
    // has to notice both the loss and the newcomer.
    fWatcher.reset();
    EXPECT_TRUE(eventually([&] { return Shown() == 0; }, kWait)) << "shown without a watcher";
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    EXPECT_EQ(fWatcher->WaitForEvent("registered "), "registered " + fItem->BusName());
    EXPECT_TRUE(eventually([&] { return Shown() == 1; }, kWait));
}

TEST_F(StatusItem, AttentionIsTheStatus_NewStatusWhenItChanges)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    fWatcher->ForgetEvents();
    StatusContent urgent = sample_content();
    urgent.needsAttention = true;
    fItem->SetContent(urgent);
    std::string status = fWatcher->WaitForEvent("signal NewStatus ");
    // The new status is the last word of the event line, so everything after the last space is
    // compared.
    EXPECT_EQ(status.substr(status.rfind(' ') + 1), "NeedsAttention") << status;
    std::vector<std::string> props = Ask("props");
    EXPECT_NE(std::find(props.begin(), props.end(), "prop Status NeedsAttention"), props.end());

    // The ordinary picture is offered as the attention picture too, with the same size and byte
    // count.
    EXPECT_NE(std::find(props.begin(), props.end(), "attention pixmap 2x1 8"), props.end());

    // The same again: nothing; the next signals that come are those of the
    // change back.
    fWatcher->ForgetEvents();
    fItem->SetContent(urgent);
    fItem->SetContent(sample_content());
    // Going back withdraws the attention picture, so two signals belong to this one change. The
    // short wait below makes sure there is no third.
    EXPECT_NE(fWatcher->WaitForEvent("signal NewAttentionIcon "), "");
    std::string back = fWatcher->WaitForEvent("signal NewStatus ");
    EXPECT_EQ(back.substr(back.rfind(' ') + 1), "Active") << back;
    EXPECT_EQ(fWatcher->WaitForEvent("signal ", std::chrono::milliseconds(300)), "");
    props = Ask("props");
    EXPECT_NE(std::find(props.begin(), props.end(), "prop Status Active"), props.end());
    EXPECT_EQ(std::count_if(
                  props.begin(), props.end(),
                  [](const std::string& line) { return line.rfind("attention pixmap", 0) == 0; }),
              0);
}

TEST(StatusPixmap, BitmapPixelsInNetworkOrderWithStraightAlpha)
{
    // The rectangle includes its right and bottom edges: 0 to 2 and 0 to 1 make 3 x 2 pixels.
    BBitmap bitmap(BRect(0, 0, 2, 1), B_RGBA32);
    ASSERT_TRUE(bitmap.IsValid());
    // Some of these have colour values above their alpha, such as 0x01020304, which cannot occur
    // in premultiplied data. They must come through unchanged.
    const uint32 pixels[] = {0x80102030, 0xff00ff00, 0x00000000,
                             0x01020304, 0xfffefdfc, 0x7f7f7f7f};
    // Copied row by row, 3 pixels of 4 bytes each, because BytesPerRow() may be more than 12.
    for (int32 y = 0; y < 2; y++)
        memcpy(static_cast<uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow(), pixels + 3 * y, 12);
    StatusPixmap pixmap = status_pixmap(bitmap);
    EXPECT_EQ(pixmap.width, 3);
    EXPECT_EQ(pixmap.height, 2);
    // 3 x 2 x 4 bytes: padding at the end of the bitmap's rows must not get into the pixmap.
    // Fatal, as the loop reads up to byte 23.
    ASSERT_EQ(pixmap.argb.size(), 24u);
    for (size_t i = 0; i < 6; i++) {
        // Put together by shifts, most significant byte first, so the check does not depend on the
        // byte order of the machine.
        uint32 value = uint32(pixmap.argb[4 * i]) << 24 | uint32(pixmap.argb[4 * i + 1]) << 16 |
                       uint32(pixmap.argb[4 * i + 2]) << 8 | pixmap.argb[4 * i + 3];
        EXPECT_EQ(value, pixels[i]) << i;
    }
}

} // namespace
