// SPDX-License-Identifier: GPL-3.0-or-later
// Menus and pop-up menus on the headless display: items and marks, where a
// pop-up opens, highlighting under the pointer, delivery of the chosen
// item's message, the ways it closes, and the life of an open menu.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "interface/PopUpMenu.h"
#include "interface/Screen.h"
#include "interface/tests/WidgetTestSupport.h"

using namespace test;

namespace
{

// These codes are how the tests tell which item was chosen: each command item carries its own, and
// the target compares the `what` it receives.
constexpr uint32 kDeskbar = four_cc("wvid");
constexpr uint32 kAbout = four_cc("wvab");
constexpr uint32 kPrefs = four_cc("wvpr");
constexpr uint32 kUpdate = four_cc("wvup");
constexpr uint32 kInfo = four_cc("wvif");
constexpr uint32 kQuit = four_cc("wvqu");

// The applet's context menu.
BPopUpMenu* context_menu(const BMessenger& target)
{
    // The two false arguments turn off radio mode and label-from-marked, so choosing an item
    // leaves the marks alone. The tests address items by index: 0 Deskbar Mode, 1 separator, 2
    // About, 3 Preferences, 4 Update, 5 Info, 6 separator, 7 Quit. Adding or moving an item here
    // shifts the numbers they use.
    auto* menu = new BPopUpMenu("contextmenu", false, false, B_ITEMS_IN_COLUMN);
    auto* deskbar = new BMenuItem("Deskbar Mode", new BMessage(kDeskbar));
    menu->AddItem(deskbar);
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("About Nimbolo", new BMessage(kAbout)));
    menu->AddItem(new BMenuItem("Preferences", new BMessage(kPrefs)));
    menu->AddItem(new BMenuItem("Update", new BMessage(kUpdate)));
    menu->AddItem(new BMenuItem("Info", new BMessage(kInfo)));
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("Quit", new BMessage(kQuit)));
    deskbar->SetMarked(true);
    // Runs after the last AddItem so that it reaches all the items.
    menu->SetTargetForItems(target);
    return menu;
}

// An item's frame in the menu, read under the lock of the window it is in.
BRect item_frame(BMenu* menu, int32 index)
{
    // A menu that is not open has no window to lock, and its frame is then read directly. The
    // result is kept because only a lock that was obtained may be released.
    bool locked = menu->Window() != nullptr && menu->LockLooper();
    BRect frame = menu->ItemAt(index)->Frame();
    if (locked)
        menu->UnlockLooper();
    return frame;
}

// Reads the highlight under the looper's lock, as the menu's window changes it from its own
// thread. Callers wait for idle first, so that input already sent has been handled.
bool item_selected(BMenu* menu, int32 index)
{
    bool locked = menu->LockLooper();
    bool selected = menu->ItemAt(index)->IsSelected();
    if (locked)
        menu->UnlockLooper();
    return selected;
}

// Rounds down to whole coordinates, since callers cast the result to int32 for the pointer
// functions: edges 0 and 19 give 9.5, hence 9.
BPoint centre(BRect r)
{
    return BPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
}

// Gives each test a fresh target and a closed menu aimed at it. A test opens the menu, with Open
// or with Go directly, and must have fPopup filled in before it calls On.
class PopUpMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        use_headless_display();
        fTarget = new TargetLooper;
        fMenu = context_menu(BMessenger(fTarget));
    }
    void TearDown() override
    {
        // The menu goes before its target, so its items never point at a looper that has ended. A
        // test that deletes the menu itself sets fMenu to null, which makes this line do nothing.
        delete fMenu;
        EXPECT_TRUE(no_popup_left()) << "a menu window outlived its menu";
        fTarget->End();
    }

public:
    // Opens the menu the way the applet does: at the point, delivering,
    // open anyway, a 10 × 10 click-to-open area there, asynchronous.
    void Open(BPoint where)
    {
        // BRect edges are inclusive, so adding 9 gives ten units: 300 to 309 for a point at 300.
        BRect clickToOpen(where.x, where.y, where.x + 9, where.y + 9);
        // An asynchronous Go returns null whether or not a menu opens, so the check for a shown
        // pop-up below is what proves that it did.
        EXPECT_EQ(fMenu->Go(where, true, true, clickToOpen, true), nullptr);
        wait_idle();
        auto popup = shown_popup();
        // A fatal assertion needs a function returning void, so the window found is handed on
        // through fPopup and not as a result.
        ASSERT_TRUE(popup.has_value()) << "the menu did not open";
        fPopup = *popup;
    }
    // A screen point inside the index-th item.
    BPoint On(int32 index)
    {
        // The item's frame is relative to the menu, so the window's corner is added: a centre of
        // (40, 9) in a pop-up at (300, 200) becomes (340, 209).
        BPoint p = centre(item_frame(fMenu, index));
        return BPoint(p.x + float(fPopup.frame.left), p.y + float(fPopup.frame.top));
    }

    TargetLooper* fTarget = nullptr;
    BPopUpMenu* fMenu = nullptr;
    // A snapshot taken when the menu opened. It does not follow later changes, so each new opening
    // must store it again before On is used.
    display::WindowInfo fPopup;
};

} // namespace

TEST(Menu, ItemsInAColumnWithMarksAndRadioMode)
{
    // The menu is on the stack but its items are on the heap, because a BMenu deletes the items it
    // still holds when it is destroyed.
    BMenu menu("menu");
    menu.AddItem(new BMenuItem("One", new BMessage(four_cc("one "))));
    menu.AddSeparatorItem();
    auto* two = new BMenuItem("Two", new BMessage(four_cc("two ")));
    // Inserting at 0 pushes "One" to index 1 and the separator to index 2, the positions used from
    // here on.
    menu.AddItem(two, 0); // at the top
    ASSERT_EQ(menu.CountItems(), 3);
    EXPECT_EQ(menu.IndexOf(two), 0);
    EXPECT_EQ(menu.FindItem("One"), menu.ItemAt(1));
    EXPECT_EQ(menu.FindItem(four_cc("two ")), two);
    EXPECT_FALSE(menu.ItemAt(2)->IsEnabled()) << "separators are never enabled";
    menu.ItemAt(2)->SetEnabled(true);
    EXPECT_FALSE(menu.ItemAt(2)->IsEnabled());
    EXPECT_FALSE(menu.AddItem(two)) << "an item is in one menu only";

    float width, height;
    menu.GetPreferredSize(&width, &height);
    menu.ResizeTo(width, height);
    BRect first = menu.ItemAt(0)->Frame();
    BRect second = menu.ItemAt(1)->Frame();
    BRect separator = menu.ItemAt(2)->Frame();
    // Edges are inclusive, so rows that touch differ by one: a bottom of 18 is followed by a top
    // of 19.
    EXPECT_EQ(second.top, first.bottom + 1) << "items stack in a column";
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.right, first.right);
    EXPECT_LT(separator.Height(), first.Height());
    EXPECT_EQ(separator.bottom + 2, height) << "the border closes the column";

    // A shortcut is shown beside its label and widens the menu.
    menu.ItemAt(1)->SetShortcut('u', 0);
    float withShortcut;
    menu.GetPreferredSize(&withShortcut, nullptr);
    EXPECT_GT(withShortcut, width + menu.StringWidth("Alt+U"));

    // Marks are independent without radio mode ...
    two->SetMarked(true);
    menu.ItemAt(1)->SetMarked(true);
    EXPECT_TRUE(two->IsMarked());
    // Both items are marked now, and the one with the lower index is returned.
    EXPECT_EQ(menu.FindMarked(), two);
    // ... and exclusive with it; label-from-marked implies it.
    menu.SetLabelFromMarked(true);
    EXPECT_TRUE(menu.IsRadioMode());
    // This item is marked already, yet marking it again must still clear the other mark.
    menu.ItemAt(1)->SetMarked(true);
    EXPECT_FALSE(two->IsMarked());
    EXPECT_EQ(menu.FindMarked(), menu.ItemAt(1));

    // Disabling the menu disables its items; removing hands one back.
    menu.SetEnabled(false);
    // The item only reports its menu's state. Its own enabled flag is untouched, which is why it
    // reads as enabled again once removed.
    EXPECT_FALSE(two->IsEnabled());
    ASSERT_TRUE(menu.RemoveItem(two));
    EXPECT_EQ(two->Menu(), nullptr);
    EXPECT_TRUE(two->IsEnabled());
    // A removed item belongs to the caller, and the menu's destructor will no longer reach it.
    delete two;
    EXPECT_EQ(menu.CountItems(), 2);
}

TEST(Menu, InvokeAddsTheSourceAndGoesToTheTarget)
{
    auto* target = new TargetLooper;
    BMenu menu("menu");
    auto* item = new BMenuItem("Info", new BMessage(kInfo));
    // The separator takes index 0, so the item's "index" field must be 1; the fallback of -1 below
    // would reveal a missing field.
    menu.AddItem(new BSeparatorItem);
    menu.AddItem(item);
    // The failed call delivers nothing, so the first message received later comes from the second
    // Invoke.
    EXPECT_EQ(item->Invoke(), B_BAD_PORT_ID) << "no target yet";
    menu.SetTargetForItems(BMessenger(target));
    EXPECT_EQ(item->Invoke(), B_OK);
    ASSERT_TRUE(target->WaitFor(1));
    BMessage got = target->Received()[0];
    EXPECT_EQ(got.what, kInfo);
    EXPECT_EQ(got.GetInt32("index", -1), 1);
    void* source = nullptr;
    EXPECT_EQ(got.FindPointer("source", &source), B_OK);
    EXPECT_EQ(source, item);
    item->SetEnabled(false);
    EXPECT_EQ(item->Invoke(), B_NOT_ALLOWED);
    target->End();
}

TEST_F(PopUpMenuTest, OpensAtThePointHighlightsUnderThePointerAndDelivers)
{
    Open(BPoint(300, 200));
    EXPECT_EQ(fPopup.frame.left, 300);
    EXPECT_EQ(fPopup.frame.top, 200);
    float width, height;
    fMenu->GetPreferredSize(&width, &height);
    // A BRect-style width is the distance between the edges, while the window frame counts pixels:
    // a width of 120 covers 121 pixels.
    EXPECT_EQ(fPopup.frame.Width(), int32(width) + 1);
    EXPECT_EQ(fPopup.frame.Height(), int32(height) + 1);

    // The check mark of "Deskbar Mode", and none by "About Nimbolo".
    BRect deskbar = item_frame(fMenu, 0);
    BRect about = item_frame(fMenu, 2);
    // The first 20 columns of a row are the margin for the mark. Item 2 must have no dark pixel
    // there, so labels have to start beyond it.
    EXPECT_GT(
        dark_pixels(fPopup.id, BRect(deskbar.left, deskbar.top, deskbar.left + 19, deskbar.bottom)),
        6);
    EXPECT_EQ(dark_pixels(fPopup.id, BRect(about.left, about.top, about.left + 19, about.bottom)),
              0);

    BPoint target = On(2);
    move_to(int32(target.x), int32(target.y));
    wait_idle();
    EXPECT_TRUE(item_selected(fMenu, 2));
    rgb_color selected = ui_color(B_MENU_SELECTED_BACKGROUND_COLOR);
    rgb_color plain = ui_color(B_MENU_BACKGROUND_COLOR);
    // The sample is taken near the right end of the row, away from the label, so that it shows the
    // background and not text.
    EXPECT_TRUE(
        same_rgb(pixel_of(fPopup.id, int32(about.right) - 3, int32(about.top) + 3), selected));
    EXPECT_TRUE(
        same_rgb(pixel_of(fPopup.id, int32(deskbar.right) - 3, int32(deskbar.top) + 3), plain));
    // Over a separator nothing is highlighted.
    BPoint separator = On(1);
    move_to(int32(separator.x), int32(separator.y));
    wait_idle();
    EXPECT_FALSE(item_selected(fMenu, 2));
    EXPECT_TRUE(same_rgb(pixel_of(fPopup.id, int32(about.right) - 3, int32(about.top) + 3), plain));
    EXPECT_TRUE(fTarget->Received().empty());

    // The point computed before still holds because the menu has not moved since.
    click(int32(target.x), int32(target.y));
    ASSERT_TRUE(fTarget->WaitFor(1)) << "the item's message never arrived";
    EXPECT_TRUE(no_popup_left());
    auto received = fTarget->Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].what, kAbout);
    EXPECT_EQ(received[0].GetInt32("index", -1), 2);
    EXPECT_TRUE(fMenu->ItemAt(0)->IsMarked()) << "radio mode is off: the mark stays";
    EXPECT_FALSE(fMenu->ItemAt(2)->IsMarked());
}

TEST_F(PopUpMenuTest, ClosesWithoutAChoice)
{
    struct Case {
        const char* name;
        std::function<void(PopUpMenuTest*)> act;
    } cases[] = {
        {"a click outside", [](PopUpMenuTest*) { click(100, 100); }},
        {"Escape", [](PopUpMenuTest*) { key("\x1b", B_ESCAPE); }},
        {"a click on a separator, then outside",
         [](PopUpMenuTest* t) {
             // Index 6 is the second separator. The lambda goes through a PopUpMenuTest pointer,
             // which is why On has to be public: a derived test may not reach a protected member
             // that way.
             BPoint p = t->On(6);
             click(int32(p.x), int32(p.y));
             wait_idle();
             EXPECT_TRUE(shown_popup().has_value()) << "a separator closes nothing";
             click(700, 600);
         }},
    };
    for (const Case& c : cases) {
        Open(BPoint(400, 300));
        c.act(this);
        EXPECT_TRUE(no_popup_left()) << c.name;
        // Lets a message that is still on its way arrive, so that the check for none means
        // something.
        wait_idle();
        EXPECT_TRUE(fTarget->Received().empty()) << c.name;
    }
}

TEST_F(PopUpMenuTest, KeyboardMovesTheHighlightAndChooses)
{
    Open(BPoint(200, 100));
    key("\x1f", B_DOWN_ARROW); // Deskbar Mode
    key("\x1f", B_DOWN_ARROW); // past the separator: About Nimbolo
    key("\x1e", B_UP_ARROW);   // back: Deskbar Mode
    key("\x1e", B_UP_ARROW);   // round to the end: Quit
    wait_idle();
    // From item 0, Up wraps to the last item, 7.
    EXPECT_TRUE(item_selected(fMenu, 7));
    key("\n", B_ENTER);
    ASSERT_TRUE(fTarget->WaitFor(1));
    EXPECT_EQ(fTarget->Received()[0].what, kQuit);
}

TEST_F(PopUpMenuTest, AHeldButtonChoosesOnReleaseExceptInTheClickToOpenArea)
{
    struct Case {
        const char* name;
        // With a button held the menu opens either way; here the flag decides whether a release
        // outside leaves it open (true) or closes it (false).
        bool openAnyway;
        int32 releaseAt; // item index, -1 in the click-to-open area, -2 outside
        uint32 expected; // 0: nothing delivered
        bool staysOpen;
    } cases[] = {
        {"dragged onto an item", false, 4, kUpdate, false},
        {"released where it opened", false, -1, 0, true},
        {"released outside, open anyway", true, -2, 0, true},
        {"released outside", false, -2, 0, false},
    };
    for (const Case& c : cases) {
        // The target keeps its messages across the cases, so each case counts from here: the
        // second starts at 1 and waits for 2.
        size_t before = fTarget->Received().size();
        // The press lands on the desktop; the menu opens while it is held.
        inject(mouse(InputType::MouseDown, 250, 150, 1, 1));
        wait_idle();
        BRect clickToOpen(250, 150, 259, 159);
        EXPECT_EQ(fMenu->Go(BPoint(250, 150), true, c.openAnyway, clickToOpen, true), nullptr);
        wait_idle();
        auto popup = shown_popup();
        ASSERT_TRUE(popup.has_value()) << c.name;
        fPopup = *popup;
        // On needs the fPopup stored just above. (252, 152) lies within the click-to-open area of
        // 250 to 259 by 150 to 159.
        BPoint at = c.releaseAt >= 0 ? On(c.releaseAt)
                                     : (c.releaseAt == -1 ? BPoint(252, 152) : BPoint(600, 500));
        // The move carries the held button, so the menu sees a drag to the place before the
        // release there.
        move_to(int32(at.x), int32(at.y), 1);
        inject(mouse(InputType::MouseUp, int32(at.x), int32(at.y), 1, 0));
        wait_idle();
        EXPECT_EQ(shown_popup().has_value(), c.staysOpen) << c.name;
        if (c.staysOpen) {
            // A click then chooses.
            BPoint info = On(5);
            // This choice also closes the menu, which the next case needs in order to open it
            // afresh.
            click(int32(info.x), int32(info.y));
            ASSERT_TRUE(fTarget->WaitFor(before + 1)) << c.name;
            EXPECT_EQ(fTarget->Received().back().what, kInfo) << c.name;
        } else if (c.expected != 0) {
            ASSERT_TRUE(fTarget->WaitFor(before + 1)) << c.name;
            EXPECT_EQ(fTarget->Received().back().what, c.expected) << c.name;
        } else {
            EXPECT_EQ(fTarget->Received().size(), before) << c.name;
        }
        EXPECT_TRUE(no_popup_left()) << c.name;
    }
    // Without a button held and without open-anyway there is no menu.
    EXPECT_EQ(fMenu->Go(BPoint(250, 150), true, false, BRect(), true), nullptr);
    wait_idle();
    EXPECT_FALSE(shown_popup().has_value());
}

TEST_F(PopUpMenuTest, SynchronousGoReturnsTheChosenItem)
{
    // A synchronous Go blocks its caller until the menu closes, so it runs on another thread while
    // this one supplies the click.
    auto chosen =
        std::async(std::launch::async, [this] { return fMenu->Go(BPoint(100, 100), false, true); });
    // Polls, because waiting for idle alone could return before the other thread has called Go.
    ASSERT_TRUE(eventually([] { return shown_popup().has_value(); }));
    wait_idle();
    fPopup = *shown_popup();
    BPoint prefs = On(3);
    click(int32(prefs.x), int32(prefs.y));
    ASSERT_EQ(chosen.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "Go never returned";
    EXPECT_EQ(chosen.get(), fMenu->ItemAt(3));
    wait_idle();
    EXPECT_TRUE(fTarget->Received().empty()) << "not asked to deliver";
}

TEST_F(PopUpMenuTest, AMenuIsOpenOnceAndMayBeDeletedWhileOpen)
{
    Open(BPoint(100, 100));
    EXPECT_EQ(fMenu->Go(BPoint(500, 500), true, true, true), nullptr);
    wait_idle();
    ASSERT_EQ(shown_windows(true).size(), 1u) << "a second Go opened a second menu";
    // The left edge is still 100 and not 500, so the first menu stayed where it was.
    EXPECT_EQ(shown_windows(true)[0].frame.left, 100);
    delete fMenu;
    // Keeps TearDown from deleting the menu a second time.
    fMenu = nullptr;
    EXPECT_TRUE(no_popup_left());
}

TEST_F(PopUpMenuTest, AnAutoDestructingMenuDeletesItself)
{
    struct Counted : BPopUpMenu {
        explicit Counted(std::atomic<int32>* deleted)
            : BPopUpMenu("counted", false, false)
            , fDeleted(deleted)
        {
            AddItem(new BMenuItem("Only", new BMessage(kInfo)));
        }
        ~Counted() override { (*fDeleted)++; }
        // The counter lives in the test and not in the menu, so it can be read after the menu is
        // gone.
        std::atomic<int32>* fDeleted;
    };
    std::atomic<int32> deleted{0};
    auto* menu = new Counted(&deleted);
    menu->SetTargetForItems(BMessenger(fTarget));
    // Set before Go, after which the menu owns itself: the test must neither delete it nor touch
    // the pointer once an item is chosen.
    menu->SetAsyncAutoDestruct(true);
    menu->Go(BPoint(300, 300), true, true, true);
    wait_idle();
    key("\x1f", B_DOWN_ARROW);
    key(" ", B_SPACE);
    ASSERT_TRUE(fTarget->WaitFor(1));
    // Polls, as the message may arrive before the menu has been destroyed.
    EXPECT_TRUE(eventually([&] { return deleted.load() == 1; })) << "the menu was not deleted";
}

TEST_F(PopUpMenuTest, AMenuNearTheEdgeOpensTheOtherWay)
{
    BRect screen = BScreen().Frame();
    Open(BPoint(screen.right - 5, screen.bottom - 5));
    EXPECT_LE(fPopup.frame.right, int32(screen.right));
    EXPECT_LE(fPopup.frame.bottom, int32(screen.bottom));
    // The right edge lands on the point itself, so the menu extends to the left of it. With a
    // screen edge of 1023 that is 1018; a menu merely pushed back inside could end at 1023.
    EXPECT_EQ(fPopup.frame.right, int32(screen.right) - 5);
    key("\x1b", B_ESCAPE);
    EXPECT_TRUE(no_popup_left());
}
