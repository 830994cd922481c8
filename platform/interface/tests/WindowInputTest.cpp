// SPDX-License-Identifier: GPL-3.0-or-later
// Input through the headless display: clicks, multiple clicks, buttons,
// modifiers, keys and shortcuts, navigation, the close box, activation.
#include <gtest/gtest.h>

#include <atomic>

#include "app/Application.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "support/tests/eventually.h"

using namespace test;

namespace
{

// Injects mouse, key and close events into the headless display and checks what a window and its
// view make of them. InputTest shows one TestWindow holding one Recorder; a test injects events,
// calls wait_idle() so that the window's thread has dealt with them, and then reads what was
// recorded. The counters and switches the two threads share are atomics, while shortcuts, focus
// and children of a shown window are changed under its lock. A TestWindow refuses to quit until
// fAllowQuit is set.
constexpr uint32 kShortcut = four_cc("wvid");

// Records what reaches the view, and the modifiers() of each press.
class Recorder : public RecordingView
{
public:
    explicit Recorder(BRect frame, uint32 flags = B_WILL_DRAW | B_NAVIGABLE)
        : RecordingView(frame, flags)
    {
    }
    void MouseDown(BPoint where) override
    {
        // Taken before the base class records the press, so a test that finds the press in
        // Events() also finds its modifiers here.
        fModifiersAtPress = ::modifiers();
        RecordingView::MouseDown(where);
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kShortcut) {
            fShortcuts++;
            return;
        }
        RecordingView::MessageReceived(message);
    }
    void MakeFocus(bool focus) override
    {
        RecordingView::MakeFocus(focus);
        fFocusChanges++;
    }
    void WindowActivated(bool active) override { fActive = active; }

    std::atomic<uint32> fModifiersAtPress{0};
    std::atomic<int32> fShortcuts{0};
    std::atomic<int32> fFocusChanges{0};
    std::atomic<bool> fActive{false};
};

// Counts how often it is asked to quit and answers with fAllowQuit, which starts false: a test can
// see a refused close first and an allowed one after it.
class TestWindow : public BWindow
{
public:
    explicit TestWindow(BRect frame, const char* title = "input")
        : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_ZOOMABLE)
    {
    }
    bool QuitRequested() override
    {
        fAsked++;
        return fAllowQuit;
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == B_KEY_DOWN)
            fUnhandledKeys++;
        BWindow::MessageReceived(message);
    }
    std::atomic<int32> fAsked{0};
    std::atomic<bool> fAllowQuit{false};
    std::atomic<int32> fUnhandledKeys{0};
};

// One window and one view for a test. The view covers screen x 110 to 209 and y 110 to 189, so
// (150, 150) is inside it, while (250, 200) is past it but still within the window, which ends at
// (299, 249).
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        use_headless_display();
        // The window's content starts at screen (100, 100); the view at
        // (10, 10) of it, so the view's (0, 0) is screen (110, 110).
        fWindow = new TestWindow(BRect(100, 100, 299, 249));
        fView = new Recorder(BRect(10, 10, 109, 89));
        fWindow->AddChild(fView);
        fWindow->Show();
        wait_idle();
    }
    void TearDown() override
    {
        // Null when the test has already seen the window quit and be deleted, where the pointer
        // would dangle.
        if (fWindow != nullptr) {
            fWindow->fAllowQuit = true;
            quit(fWindow);
        }
    }

    TestWindow* fWindow = nullptr;
    Recorder* fView = nullptr;
};

} // namespace

TEST_F(InputTest, ClickReachesTheViewInItsCoordinates)
{
    click(130, 150);
    wait_idle();
    auto downs = fView->Events(B_MOUSE_DOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].where, BPoint(20, 40));
    EXPECT_EQ(downs[0].buttons, int32(B_PRIMARY_MOUSE_BUTTON));
    EXPECT_EQ(downs[0].clicks, 1);
    ASSERT_EQ(fView->Events(B_MOUSE_UP).size(), 1u);
    // The buttons of an event are those still held after it, so releasing the only one reports 0.
    EXPECT_EQ(fView->Events(B_MOUSE_UP)[0].buttons, 0);
    // A click outside the view (but inside the window) does not reach it.
    fView->Clear();
    click(250, 200);
    wait_idle();
    EXPECT_TRUE(fView->Events(B_MOUSE_DOWN).empty());
}

TEST_F(InputTest, MultipleClicksCountByIntervalAndDistance)
{
    // The second press follows the first by `delay` microseconds and lies `dx` pixels to its
    // right; `expected` is its click count, 2 when it continues the first and 1 when it starts
    // anew.
    struct Case {
        const char* name;
        bigtime_t delay;
        int32 dx;
        int32 expected;
    } cases[] = {
        {"quick, same place", 200000, 0, 2},
        {"quick, a little off", 200000, 3, 2},
        {"after the interval", kDoubleClickInterval + 1000, 0, 1},
        {"moved beyond the distance", 200000, kDoubleClickDistance + 1, 1},
    };
    // Far apart in time from each other, so that no case sees the last.
    bigtime_t clock = system_time() + 10000000;
    for (const Case& c : cases) {
        fView->Clear();
        click(150, 150, B_PRIMARY_MOUSE_BUTTON, 0, clock);
        click(150 + c.dx, 150, B_PRIMARY_MOUSE_BUTTON, 0, clock + c.delay);
        wait_idle();
        auto downs = fView->Events(B_MOUSE_DOWN);
        ASSERT_EQ(downs.size(), 2u) << c.name;
        EXPECT_EQ(downs[0].clicks, 1) << c.name;
        EXPECT_EQ(downs[1].clicks, c.expected) << c.name;
        clock += 10000000;
    }
    // A third quick press makes a triple click; another button starts anew.
    fView->Clear();
    click(150, 150, B_PRIMARY_MOUSE_BUTTON, 0, clock);
    click(150, 150, B_PRIMARY_MOUSE_BUTTON, 0, clock + 100000);
    click(150, 150, B_PRIMARY_MOUSE_BUTTON, 0, clock + 200000);
    // Only 0.1 s after the third press and at the same place, so the button alone is what brings
    // the count back to 1.
    click(150, 150, B_SECONDARY_MOUSE_BUTTON, 0, clock + 300000);
    wait_idle();
    auto downs = fView->Events(B_MOUSE_DOWN);
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[2].clicks, 3);
    EXPECT_EQ(downs[3].clicks, 1);
}

TEST_F(InputTest, ButtonsAndModifiersOfAPress)
{
    click(150, 150, B_SECONDARY_MOUSE_BUTTON);
    click(150, 150, B_PRIMARY_MOUSE_BUTTON, B_CONTROL_KEY | B_LEFT_CONTROL_KEY,
          system_time() + 10000000);
    wait_idle();
    auto downs = fView->Events(B_MOUSE_DOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].buttons, int32(B_SECONDARY_MOUSE_BUTTON));
    EXPECT_EQ(downs[1].buttons, int32(B_PRIMARY_MOUSE_BUTTON));
    EXPECT_TRUE(downs[1].modifiers & B_CONTROL_KEY);
    // modifiers() answers the state the press came with.
    EXPECT_TRUE(fView->fModifiersAtPress.load() & B_CONTROL_KEY);
    EXPECT_TRUE(::modifiers() & B_CONTROL_KEY);
}

TEST_F(InputTest, HeldButtonsKeepTheMouseInTheView)
{
    // The last two arguments are the button that changed and the buttons held afterwards: 1, 1 for
    // the press, 0, 1 for a move with the button down, 1, 0 for the release.
    inject(mouse(InputType::MouseDown, 150, 150, 1, 1));
    inject(mouse(InputType::MouseMoved, 280, 240, 0, 1)); // outside the view
    inject(mouse(InputType::MouseUp, 280, 240, 1, 0));
    wait_idle();
    auto moves = fView->Events(B_MOUSE_MOVED);
    ASSERT_FALSE(moves.empty());
    // (280, 240) is (170, 130) from the view's origin, beyond its 100 x 80 size, yet the move and
    // the release still come to the view that took the press.
    EXPECT_EQ(moves.back().transit, uint32(B_OUTSIDE_VIEW));
    EXPECT_EQ(moves.back().where, BPoint(170, 130));
    ASSERT_EQ(fView->Events(B_MOUSE_UP).size(), 1u);
}

TEST_F(InputTest, MovesReportEnteringAndLeaving)
{
    // With no button held, this first move leaves no record in the view. The last one, to the same
    // point, does, because the pointer leaves the view with it, so four moves make three records.
    inject(mouse(InputType::MouseMoved, 250, 200, 0, 0)); // in the window, not the view
    inject(mouse(InputType::MouseMoved, 150, 150, 0, 0));
    inject(mouse(InputType::MouseMoved, 151, 150, 0, 0));
    inject(mouse(InputType::MouseMoved, 250, 200, 0, 0));
    wait_idle();
    auto moves = fView->Events(B_MOUSE_MOVED);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].transit, uint32(B_ENTERED_VIEW));
    EXPECT_EQ(moves[1].transit, uint32(B_INSIDE_VIEW));
    EXPECT_EQ(moves[2].transit, uint32(B_EXITED_VIEW));
}

TEST_F(InputTest, CommandShortcutsGoToTheirTarget)
{
    ASSERT_TRUE(fWindow->Lock());
    fWindow->AddShortcut('d', B_COMMAND_KEY, new BMessage(kShortcut), fView);
    fView->MakeFocus(true);
    fWindow->Unlock();
    // The shortcut takes this key: it is counted in fShortcuts and is missing from the key-downs,
    // which hold just the two keys that follow.
    key("d", 'd', B_COMMAND_KEY | B_LEFT_COMMAND_KEY);
    key("D", 'd', B_COMMAND_KEY | B_SHIFT_KEY); // another combination: no shortcut
    key("x", 'x');
    wait_idle();
    EXPECT_EQ(fView->fShortcuts.load(), 1);
    auto keys = fView->Events(B_KEY_DOWN);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].bytes, "D");
    EXPECT_EQ(keys[1].bytes, "x");
    EXPECT_EQ(keys[1].rawChar, 'x');
    // Without a focus view keys reach the window's MessageReceived.
    ASSERT_TRUE(fWindow->Lock());
    fView->MakeFocus(false);
    fWindow->Unlock();
    key("\x1b", B_ESCAPE);
    wait_idle();
    // The count runs from the start of the test, so 1 also shows that the keys sent while the view
    // had the focus did not get through to the window.
    EXPECT_EQ(fWindow->fUnhandledKeys.load(), 1);
}

TEST_F(InputTest, TabMovesTheFocusAndEnterGoesToTheDefaultButton)
{
    auto* second = new Recorder(BRect(120, 10, 159, 29));
    // Without B_NAVIGABLE, so Tab goes between fView and `second`, and the button gets Enter as
    // the default button, not through the focus.
    auto* button = new Recorder(BRect(120, 40, 159, 59), B_WILL_DRAW);
    ASSERT_TRUE(fWindow->Lock());
    fWindow->AddChild(second);
    fWindow->AddChild(button);
    fWindow->SetDefaultButton(button);
    fWindow->Unlock();
    key("\t", B_TAB);
    wait_idle();
    EXPECT_TRUE(fView->IsFocus());
    key("\t", B_TAB);
    wait_idle();
    EXPECT_TRUE(second->IsFocus());
    EXPECT_FALSE(fView->IsFocus());
    key("\t", B_TAB, B_SHIFT_KEY);
    wait_idle();
    EXPECT_TRUE(fView->IsFocus());
    key("\n", B_ENTER);
    wait_idle();
    EXPECT_EQ(button->Events(B_KEY_DOWN).size(), 1u);
    // Empty although fView has the focus: neither Enter nor the Tabs before it were delivered to
    // it as key-downs.
    EXPECT_TRUE(fView->Events(B_KEY_DOWN).empty());
}

TEST_F(InputTest, CloseBoxAsksQuitRequested)
{
    display::InputEvent close;
    close.type = InputType::CloseRequested;
    close.window = fWindow->DisplayId();
    inject(close);
    wait_idle();
    EXPECT_EQ(fWindow->fAsked.load(), 1);
    ASSERT_EQ(DisplayServer::Get()->Windows().size(), 1u) << "the window refused and stays";

    // The same event again, now accepted. The window quits in its own thread, so its disappearance
    // is waited for rather than checked at once.
    fWindow->fAllowQuit = true;
    inject(close);
    ASSERT_TRUE(eventually([] { return DisplayServer::Get()->Windows().empty(); }))
        << "the window did not quit";
    fWindow = nullptr; // deleted by its own thread
}

TEST_F(InputTest, ShowingAnotherWindowMovesTheActivation)
{
    EXPECT_TRUE(fWindow->IsActive());
    auto* other = new TestWindow(BRect(400, 100, 499, 199), "other");
    auto* otherView = new Recorder(BRect(0, 0, 99, 99));
    other->AddChild(otherView);
    other->Show();
    wait_idle();
    EXPECT_FALSE(fWindow->IsActive());
    EXPECT_FALSE(fView->fActive.load());
    EXPECT_TRUE(other->IsActive());
    EXPECT_TRUE(otherView->fActive.load());
    // A click activates the window clicked; keys follow the activation.
    click(150, 150);
    wait_idle();
    EXPECT_TRUE(fWindow->IsActive());
    EXPECT_FALSE(other->IsActive());
    other->fAllowQuit = true;
    quit(other);
}

TEST_F(InputTest, PopUpMenusTakeThePointerAndTheKeyboard)
{
    // The positions expected below follow from the menu's content starting at screen (400, 300):
    // (150, 150) becomes (-250, -150) in it, and (410, 310) becomes (10, 10) in the item at its
    // corner.
    auto* menu = new MenuWindow;
    auto* item = new RecordingView(BRect(0, 0, 79, 59));
    menu->AddChild(item);
    menu->Show();
    wait_idle();
    EXPECT_TRUE(fWindow->IsActive()) << "a menu never takes the activation";
    click(150, 150); // on the window below: the menu gets it
    click(410, 310); // on the menu itself
    key("\x1b", B_ESCAPE);
    wait_idle();
    EXPECT_TRUE(fView->Events(B_MOUSE_DOWN).empty());
    ASSERT_EQ(menu->Presses().size(), 2u);
    EXPECT_EQ(menu->Presses()[0], BPoint(-250, -150));
    ASSERT_EQ(item->Events(B_MOUSE_DOWN).size(), 1u);
    EXPECT_EQ(item->Events(B_MOUSE_DOWN)[0].where, BPoint(10, 10));
    EXPECT_EQ(item->Events(B_KEY_DOWN).size(), 0u); // no focus view: the window had it
    quit(menu);
    wait_idle();
    click(150, 150, B_PRIMARY_MOUSE_BUTTON, 0, system_time() + 10000000);
    wait_idle();
    EXPECT_EQ(fView->Events(B_MOUSE_DOWN).size(), 1u) << "the pointer is back with the window";
}

TEST(Application, QuitsThroughItsWindows)
{
    use_headless_display();
    BApplication app("application/x-vnd.Nimbolo-InterfaceTest");
    auto* refusing = new TestWindow(BRect(10, 10, 109, 109), "refusing");
    refusing->Show();
    auto* willing = new TestWindow(BRect(200, 10, 299, 109), "willing");
    willing->fAllowQuit = true;
    willing->Show();
    wait_idle();
    // The first window registered refuses: the application keeps running.
    EXPECT_FALSE(app.QuitRequested());
    EXPECT_EQ(refusing->fAsked.load(), 1);
    refusing->fAllowQuit = true;
    // Posted before Run(), which holds this thread until the application quits; the message waits
    // in the queue for the loop to start.
    app.PostMessage(B_QUIT_REQUESTED);
    app.Run(); // returns once every window agreed and quit
    EXPECT_TRUE(eventually([] { return DisplayServer::Get()->Windows().empty(); }));
}
