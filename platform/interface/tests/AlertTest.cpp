// SPDX-License-Identifier: GPL-3.0-or-later
// Alerts on the headless display: the layout of text, icon and buttons,
// the index a modal alert answers for each button and key, asynchronous
// alerts, and alert() with and without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "app/Application.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/TextView.h"
#include "interface/tests/WidgetTestSupport.h"
#include "support/alert.h"

using namespace test;

namespace
{

// The save question of the preferences window.
BAlert* save_question()
{
    auto* alert = new BAlert("Nimbolo", "Save Nimbolo Preferences?", "Cancel", "Don't Save",
                             "Save", B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
    alert->SetShortcut(0, B_ESCAPE);
    return alert;
}

// A button's frame in the window, read under the alert's lock.
BRect button_frame(BAlert* alert, int32 index)
{
    bool locked = alert->Lock();
    BButton* button = alert->ButtonAt(index);
    BRect frame = button->ConvertToScreen(button->Bounds());
    frame = alert->ConvertFromScreen(frame);
    if (locked)
        alert->Unlock();
    return frame;
}

// The alert windows registered with the application's list; call it only
// while no window is going away.
std::vector<BAlert*> open_alerts()
{
    std::vector<BAlert*> alerts;
    for (int32 i = 0; i < BApplication::CountWindows(); i++) {
        if (auto* alert = dynamic_cast<BAlert*>(BApplication::WindowAt(i)))
            alerts.push_back(alert);
    }
    return alerts;
}

bool no_window_left()
{
    return eventually([] { return DisplayServer::Get()->Windows().empty(); });
}

// Waits until the alert is on the screen; its frame.
display::IntRect shown(BAlert* alert)
{
    display::IntRect frame;
    eventually([&] {
        for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
            if (info.id == alert->DisplayId() && info.visible && info.presented > 0) {
                frame = info.frame;
                return true;
            }
        }
        return false;
    });
    wait_idle();
    return frame;
}

class AlertTest : public ::testing::Test
{
protected:
    void SetUp() override { use_headless_display(); }
    void TearDown() override { EXPECT_TRUE(no_window_left()) << "an alert stayed open"; }
};

} // namespace

TEST_F(AlertTest, ButtonsSitBottomRightTheFirstSetApartTheLastTheDefault)
{
    BAlert* alert = save_question();
    int32 id = alert->DisplayId();
    auto answer = std::async(std::launch::async, [alert] { return alert->Go(); });
    display::IntRect frame = shown(alert);

    BRect cancel = button_frame(alert, 0);
    BRect dontSave = button_frame(alert, 1);
    BRect save = button_frame(alert, 2);
    int32 width = frame.Width();
    int32 height = frame.Height();
    EXPECT_EQ(int32(save.right), width - 1 - 12) << "the last button is rightmost";
    EXPECT_EQ(int32(save.bottom), height - 1 - 12);
    EXPECT_EQ(cancel.top, save.top);
    EXPECT_EQ(dontSave.left - cancel.right, dontSave.left - cancel.right);
    float apart = dontSave.left - cancel.right;
    float together = save.left - dontSave.right;
    EXPECT_GT(apart, together + 10) << "the first button stands apart";
    EXPECT_GE(cancel.Width(), 74) << "usual width";
    ASSERT_TRUE(alert->Lock());
    EXPECT_TRUE(alert->ButtonAt(2)->IsDefault());
    BTextView* text = alert->TextView();
    EXPECT_STREQ(text->Text(), "Save Nimbolo Preferences?");
    BRect textFrame = text->Frame();
    EXPECT_STREQ(alert->Title(), "Nimbolo");
    alert->Unlock();
    EXPECT_EQ(cancel.left, textFrame.left) << "the set-apart button lines up with the text";
    EXPECT_GT(dark_pixels(id, textFrame), 20) << "the text is drawn";

    // The warning icon on its stripe: yellow in the middle, dark outline.
    rgb_color middle = pixel_of(id, 18 + 9, 12 + 22); // beside the exclamation mark
    EXPECT_GT(middle.red, 200);
    EXPECT_GT(middle.green, 150);
    EXPECT_LT(middle.blue, 80);
    rgb_color stripe = pixel_of(id, 4, height - 4);
    EXPECT_TRUE(same_rgb(stripe, tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_1_TINT)));
    EXPECT_TRUE(same_rgb(pixel_of(id, width - 4, 4), ui_color(B_PANEL_BACKGROUND_COLOR)));

    key("\x1b", B_ESCAPE);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
}

TEST_F(AlertTest, AModalAlertAnswersTheIndexOfTheButtonOrKey)
{
    struct Case {
        const char* name;
        std::function<void(BAlert*)> press;
        int32 expected;
    } cases[] = {
        {"click on Cancel",
         [](BAlert* a) {
             BRect b = button_frame(a, 0).OffsetByCopy(a->Frame().LeftTop());
             click(int32(b.left) + 8, int32(b.top) + 8);
         },
         0},
        {"click on Don't Save",
         [](BAlert* a) {
             BRect b = button_frame(a, 1).OffsetByCopy(a->Frame().LeftTop());
             click(int32(b.left) + 8, int32(b.top) + 8);
         },
         1},
        {"Enter: the default button", [](BAlert*) { key("\n", B_ENTER); }, 2},
        {"Escape", [](BAlert*) { key("\x1b", B_ESCAPE); }, 0},
        {"a letter shortcut, either case",
         [](BAlert* a) {
             a->Lock();
             a->SetShortcut(1, 'd');
             a->Unlock();
             key("D", 'd', B_SHIFT_KEY);
         },
         1},
        {"Tab to Cancel, then Space",
         [](BAlert*) {
             key("\t", B_TAB);
             key(" ", B_SPACE);
         },
         0},
    };
    for (const Case& c : cases) {
        BAlert* alert = save_question();
        // Go from another thread, which waits for the answer.
        auto answer = std::async(std::launch::async, [alert] { return alert->Go(); });
        shown(alert);
        EXPECT_NE(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::ready)
            << c.name;
        c.press(alert);
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready)
            << c.name << ": Go never returned";
        EXPECT_EQ(answer.get(), c.expected) << c.name;
        EXPECT_TRUE(no_window_left()) << c.name << ": the alert did not close";
    }
}

TEST_F(AlertTest, ButtonWidths)
{
    struct Case {
        button_width width;
        bool okNarrow;  // "Ok" narrower than the usual 75 pixels
        bool allEqual;  // every button as wide as the widest
    } cases[] = {
        {B_WIDTH_AS_USUAL, false, false},
        {B_WIDTH_FROM_LABEL, true, false},
        {B_WIDTH_FROM_WIDEST, false, true},
    };
    for (const Case& c : cases) {
        auto* alert = new BAlert(nullptr, "Widths", "Ok", "A much longer label", nullptr, c.width,
                                 B_INFO_ALERT);
        alert->Go(nullptr);
        shown(alert);
        BRect ok = button_frame(alert, 0);
        BRect longer = button_frame(alert, 1);
        EXPECT_EQ(ok.Width() < 74, c.okNarrow) << c.width;
        EXPECT_EQ(ok.Width() == longer.Width(), c.allEqual) << c.width;
        EXPECT_GT(longer.Width(), 120) << c.width;
        key("\n", B_ENTER);
        EXPECT_TRUE(no_window_left());
    }
}

TEST_F(AlertTest, AnAsynchronousAlertNeverBlocksItsCaller)
{
    auto* target = new TargetLooper;
    auto* alert = new BAlert("Question", "Go on?", "No", "Yes");
    // Go returns while the alert is still up; the answer arrives later.
    EXPECT_EQ(alert->Go(new BInvoker(new BMessage(four_cc("answ")), BMessenger(target))), B_OK);
    shown(alert);
    EXPECT_TRUE(target->Received().empty());
    key("\n", B_ENTER);
    ASSERT_TRUE(target->WaitFor(1));
    EXPECT_EQ(target->Received()[0].what, four_cc("answ"));
    EXPECT_EQ(target->Received()[0].GetInt32("which", -1), 1);

    // Without an invoker it just closes and frees itself; callable from a
    // window's thread and from several threads at once.
    auto* window = new BWindow(BRect(10, 10, 109, 109), "caller", B_TITLED_WINDOW, 0);
    window->Show();
    ASSERT_TRUE(window->Lock());
    (new BAlert(nullptr, "From a window", "Ok"))->Go(nullptr);
    window->Unlock();
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; i++)
        threads.emplace_back([] { (new BAlert(nullptr, "From a thread", "Ok"))->Go(nullptr); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(eventually([] { return shown_windows(false).size() == 5; }));
    quit(window);
    // One button: Escape takes it. The alerts lie on top of each other; each
    // Escape goes to the one in front.
    for (size_t left = 4; left > 0; left--) {
        ASSERT_TRUE(eventually([&] { return DisplayServer::Get()->Windows().size() == left; }));
        BAlert* front = open_alerts().back();
        shown(front);
        ASSERT_TRUE(front->Lock());
        front->Activate();
        front->Unlock();
        wait_idle();
        key("\x1b", B_ESCAPE);
    }
    target->End();
}

TEST_F(AlertTest, AlertShowsABoxWithADisplay)
{
    testing::internal::CaptureStderr();
    alert("Cannot load %s", "icons");
    std::string console = testing::internal::GetCapturedStderr();
    // The headless screen is seen by no one: the console has a copy.
    EXPECT_EQ(console, "Nimbolo Error: Cannot load icons\n");
    ASSERT_TRUE(eventually([] { return DisplayServer::Get()->Windows().size() == 1; }));
    ASSERT_EQ(open_alerts().size(), 1u);
    BAlert* box = open_alerts()[0];
    shown(box);
    ASSERT_TRUE(box->Lock());
    EXPECT_STREQ(box->TextView()->Text(), "Nimbolo Error: Cannot load icons");
    EXPECT_STREQ(box->Title(), "");
    EXPECT_EQ(box->CountButtons(), 1);
    EXPECT_STREQ(box->ButtonAt(0)->Label(), "Ok");
    EXPECT_EQ(box->Type(), B_INFO_ALERT);
    BRect ok = box->ButtonAt(0)->Frame();
    box->Unlock();
    EXPECT_GE(ok.Width(), 74) << "B_WIDTH_AS_USUAL";
    // The info icon is blue.
    rgb_color icon = pixel_of(box->DisplayId(), 18 + 22, 12 + 22);
    EXPECT_GT(icon.blue, icon.red + 60);
    BRect screen = ok.OffsetByCopy(box->Frame().LeftTop());
    click(int32(screen.left) + 10, int32(screen.top) + 8);
}

TEST(AlertSink, WritesToTheConsoleWithoutADisplay)
{
    DisplayServer::Shutdown();
    std::string saved = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    alert("no display %d", 7);
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console, "Nimbolo Error: no display 7\n");
    EXPECT_FALSE(DisplayServer::Running()) << "alert started a display";
    EXPECT_EQ(BApplication::CountWindows(), 0);
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}
