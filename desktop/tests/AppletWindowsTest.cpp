// SPDX-License-Identifier: GPL-3.0-or-later
// The applet's other windows as a user meets them: the first start, the
// information window's rows, choosing a station in the preferences, the
// save question of the close box, and the frame kept across starts.
#include "desktop/tests/AppletTestSupport.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

#include "app/MessageRunner.h"
#include "desktop/WInfoWindow.h"
#include "desktop/WPrefsUnits.h"
#include "desktop/WPrefsWindow.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/MenuField.h"
#include "interface/MenuItem.h"
#include "interface/OutlineListView.h"
#include "interface/PopUpMenu.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/TextView.h"
#include "interface/tests/WidgetTestSupport.h"
#include "settings/WLocations.h"

namespace applet
{
namespace
{

bool is_shown(const BWindow* window)
{
    for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
        if (info.id == window->DisplayId())
            return info.visible;
    }
    return false;
}

// Where in the list of shown windows a window stands (the order they were
// made), or -1.
int position_of(const BWindow* window)
{
    int position = 0;
    for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
        if (info.id == window->DisplayId())
            return position;
        position++;
    }
    return -1;
}

std::string text_of(BStringView* view)
{
    std::string text;
    with_locked(view->Window(), [&] { text = view->Text(); });
    return text;
}

// The ten value texts of the information window, top to bottom.
std::vector<std::string> info_rows(WInfoWindow* info)
{
    std::vector<std::string> rows;
    for (BStringView* value :
         {info->locationText, info->timeText, info->tempText, info->dewText, info->skyText,
          info->condText, info->windText, info->visText, info->presText, info->humText})
        rows.push_back(text_of(value));
    return rows;
}

std::string read_text_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool no_alert_open()
{
    return open_window<BAlert>() == nullptr;
}

class AppletWindowsTest : public AppletTest
{
protected:
    // Asks the view for one of its windows and waits until it is shown.
    template <typename Window>
    Window* OpenWindow(uint32 what)
    {
        Send(what);
        Window* window = nullptr;
        EXPECT_TRUE(eventually([&] {
            window = open_window<Window>();
            return window != nullptr && is_shown(window);
        })) << "the window did not open";
        test::wait_idle();
        return window;
    }
    WInfoWindow* OpenInfoWindow() { return OpenWindow<WInfoWindow>(kMsgInfo); }
    WPrefsWindow* OpenPrefsWindow() { return OpenWindow<WPrefsWindow>(kMsgPreferences); }

    // Selects the station's row, opening its region and state as a user
    // would.
    static void ChooseStation(WPrefsWindow* window, const char* code)
    {
        ASSERT_TRUE(with_locked(window, [&] {
            BOutlineListView* list = window->locationList;
            for (int32 i = 0; i < list->FullListCountItems(); i++) {
                auto* item = dynamic_cast<WListItem*>(list->FullListItemAt(i));
                if (item == nullptr || strcmp(item->location->code, code) != 0)
                    continue;
                std::vector<BListItem*> chain;
                for (BListItem* up = list->Superitem(item); up != nullptr; up = list->Superitem(up))
                    chain.insert(chain.begin(), up);
                for (BListItem* up : chain)
                    list->Expand(up);
                list->Select(list->IndexOf(item));
                return;
            }
            ADD_FAILURE() << code << " is not in the list";
        }));
    }

    // Waits for the save question and clicks one of its buttons.
    static void AnswerSaveQuestion(int32 index)
    {
        BAlert* question = nullptr;
        ASSERT_TRUE(eventually([&] {
            question = open_window<BAlert>();
            return question != nullptr && is_shown(question);
        })) << "no question";
        std::string text;
        BRect button;
        ASSERT_TRUE(with_locked(question, [&] {
            text = question->TextView()->Text();
            BButton* pressed = question->ButtonAt(index);
            button = pressed->ConvertToScreen(pressed->Bounds());
        }));
        EXPECT_EQ(text, "Save Nimbolo Preferences?");
        test::click(int32(button.left) + 8, int32(button.top) + 8);
        ASSERT_TRUE(eventually(no_alert_open));
        test::wait_idle();
    }

    bool WaitForPrefsClosed()
    {
        return eventually([] { return open_window<WPrefsWindow>() == nullptr; }) &&
               eventually([this] { return !PrefsOpen(); });
    }

    // The location and the units as the record holds them now.
    std::string StoredSettings()
    {
        WPrefs* prefs = fView->Prefs();
        prefs->sem.get();
        std::string settings = std::string(prefs->opLocCode) + (prefs->opMetric ? " metric" : "") +
                               " " + std::to_string(prefs->opUpdateSpeed);
        prefs->sem.rel();
        return settings;
    }
};

TEST_F(AppletWindowsTest, TheFirstStartOpensTheInformationThenThePreferencesWindow)
{
    WPrefs* prefs = MakePrefs();
    prefs->opFirstOpen = true;
    OpenApplet(prefs);
    ASSERT_TRUE(eventually([] {
        WInfoWindow* info = open_window<WInfoWindow>();
        WPrefsWindow* window = open_window<WPrefsWindow>();
        return info != nullptr && window != nullptr && is_shown(info) && is_shown(window);
    })) << "both windows should open at the first draw";
    EXPECT_LT(position_of(open_window<WInfoWindow>()), position_of(open_window<WPrefsWindow>()))
        << "the information window comes first";
    // Side by side, not one over the other.
    BRect infoFrame, prefsFrame;
    BRect infoStored;
    ASSERT_TRUE(with_locked(open_window<WInfoWindow>(), [&] {
        infoFrame = open_window<WInfoWindow>()->Frame();
        infoStored = open_window<WInfoWindow>()->StoredFrame();
    }));
    ASSERT_TRUE(with_locked(open_window<WPrefsWindow>(),
                            [&] { prefsFrame = open_window<WPrefsWindow>()->Frame(); }));
    EXPECT_FALSE(infoFrame.Intersects(prefsFrame)) << "one over the other";
    EXPECT_LT(infoFrame.right, prefsFrame.left);
    // Moved by the user, the windows store where they were left.
    ASSERT_TRUE(with_locked(open_window<WPrefsWindow>(),
                            [&] { open_window<WPrefsWindow>()->MoveTo(300, 250); }));
    test::wait_idle();

    // Quitting closes both without a question (nothing was changed).
    CloseApplet();
    EXPECT_TRUE(no_alert_open());

    // The next start opens the applet's window alone; the frames are the
    // ones the windows were left at.
    auto* next = new WPrefs;
    EXPECT_EQ(next->opInfoRect, infoStored);
    EXPECT_EQ(next->opPrefRect.LeftTop(), BPoint(300, 250));
    OpenApplet(next);
    EXPECT_FALSE(InfoOpen());
    EXPECT_FALSE(PrefsOpen());
    EXPECT_EQ(DisplayServer::Get()->Windows().size(), 1u);
}

TEST_F(AppletWindowsTest, TheInformationWindowShowsTenRowsAndSpacesWhileUpdating)
{
    OpenApplet();
    ASSERT_TRUE(WaitForReport(9));
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(eventually([&] {
        return info_rows(info)[2] == "9 \xC2\xB0"
                                     "C";
    }));
    std::vector<std::string> rows = info_rows(info);
    EXPECT_EQ(rows[0], "Seattle-Tacoma Intl");
    EXPECT_EQ(rows[3], "7 \xC2\xB0"
                       "C");
    EXPECT_EQ(rows[4], "Overcast");
    EXPECT_EQ(rows[9], "87%");
    // 9 °C in a wind of 14 knots feels like 6 °C.
    EXPECT_EQ(text_of(info->feelsText), "6 \xC2\xB0"
                                        "C");
    EXPECT_TRUE(eventually([&] {
        std::string forecast;
        with_locked(info, [&] { forecast = info->forecastText->Text(); });
        return forecast.find("Rain") != std::string::npos;
    })) << "the forecast tab";

    // The rows: labels right-aligned to one column, values 5 units to the
    // right of it, 20 units apart; "Feels Like:" is the fourth.
    ASSERT_TRUE(with_locked(info, [&] {
        BView* page = info->locationText->Parent();
        // The eleven rows, sunrise and sunset, then the status line under them.
        ASSERT_EQ(page->CountChildren(), 27);
        EXPECT_EQ(page->ChildAt(26), info->statusText);
        EXPECT_EQ(static_cast<BStringView*>(page->ChildAt(22))->Text(), std::string("Sunrise:"));
        EXPECT_EQ(static_cast<BStringView*>(page->ChildAt(24))->Text(), std::string("Sunset:"));
        EXPECT_EQ(page->ChildAt(7), info->feelsText);
        EXPECT_EQ(static_cast<BStringView*>(page->ChildAt(6))->Text(), std::string("Feels Like:"));
        EXPECT_FLOAT_EQ(info->statusText->Frame().left, 10);
        EXPECT_GE(info->statusText->Frame().top, 10 + 20 * 13);
        EXPECT_LE(info->statusText->Frame().bottom, page->Bounds().bottom - 10)
            << "the window grows to hold the status line";
        float labelRight = page->ChildAt(0)->Frame().left +
                           page->StringWidth(static_cast<BStringView*>(page->ChildAt(0))->Text());
        for (int32 row = 0; row < 11; row++) {
            auto* label = static_cast<BStringView*>(page->ChildAt(2 * row));
            BView* value = page->ChildAt(2 * row + 1);
            EXPECT_FALSE(label->IsHidden()) << label->Text();
            EXPECT_FLOAT_EQ(label->Frame().left + page->StringWidth(label->Text()), labelRight)
                << label->Text();
            EXPECT_FLOAT_EQ(value->Frame().left, labelRight + 5);
            EXPECT_FLOAT_EQ(value->Frame().top, 10 + 20 * float(row));
        }
    }));

    // "Info" again brings it to the front; no second window.
    Send(kMsgInfo);
    int infos = 0;
    for (int32 i = 0; i < BApplication::CountWindows(); i++)
        infos += dynamic_cast<WInfoWindow*>(BApplication::WindowAt(i)) != nullptr;
    EXPECT_EQ(infos, 1);

    // "Update" blanks every row but the location while the service is slow.
    fService.Hold(true);
    Send(kMsgUpdate);
    EXPECT_TRUE(eventually([&] {
        std::vector<std::string> now = info_rows(info);
        for (size_t i = 1; i < now.size(); i++) {
            if (now[i] != " ")
                return false;
        }
        return now[0] == "Seattle-Tacoma Intl";
    })) << "spaces while updating";
    // The feels-like row keeps its place meanwhile: the window does not jump.
    EXPECT_EQ(text_of(info->feelsText), " ");
    EXPECT_TRUE(with_locked(info, [&] { EXPECT_FALSE(info->feelsText->IsHidden()); }));
}

// The feels-like row comes and goes with the weather; the window grows by
// one row only while it shows, and the frame it stores stays the user's.
TEST_F(AppletWindowsTest, TheFeelsLikeRowShowsOnlyWhenTheAirFeelsOtherwise)
{
    WPrefs* prefs = MakePrefs();
    copy_setting(prefs->opLocName, "Portland Intl");
    copy_setting(prefs->opLocCode, "KPDX");
    OpenApplet(prefs);
    ASSERT_TRUE(WaitForReport(15));
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);

    struct Layout {
        bool feelsShown;
        float height; // of the window
        float humidityTop;
        BRect stored; // what it would store
    };
    auto layout = [&] {
        Layout now{};
        with_locked(info, [&] {
            now.feelsShown = !info->feelsText->IsHidden();
            now.height = info->Frame().Height();
            now.humidityTop = info->humText->Frame().top;
            now.stored = info->StoredFrame();
        });
        return now;
    };
    // Calm at 15 °C: ten rows.
    Layout calm = layout();
    EXPECT_FALSE(calm.feelsShown);
    EXPECT_FLOAT_EQ(calm.humidityTop, 10 + 20 * 9);
    EXPECT_EQ(calm.stored, info->Frame());

    // Seattle, 9 °C in a wind: the row under the temperature, the rest one
    // row lower, the window one row taller.
    auto moveTo = [&](const char* name, const char* code, int32 temp) {
        prefs->sem.get();
        copy_setting(prefs->opLocName, name);
        copy_setting(prefs->opLocCode, code);
        prefs->sem.rel();
        Send(kMsgUpdate);
        ASSERT_TRUE(WaitForReport(temp));
        ASSERT_TRUE(eventually([&] { return info_rows(info)[2] != " "; }));
        test::wait_idle();
    };
    moveTo("Seattle-Tacoma Intl", "KSEA", 9);
    Layout windy = layout();
    EXPECT_TRUE(windy.feelsShown);
    EXPECT_FLOAT_EQ(windy.height, calm.height + 20);
    EXPECT_FLOAT_EQ(windy.humidityTop, calm.humidityTop + 20);
    EXPECT_EQ(windy.stored, calm.stored);
    EXPECT_EQ(text_of(info->feelsText), "6 \xC2\xB0"
                                        "C");
    // Its text is drawn where the row is.
    BRect row;
    ASSERT_TRUE(with_locked(info, [&] {
        row = info->ConvertFromScreen(info->feelsText->ConvertToScreen(info->feelsText->Bounds()));
    }));
    EXPECT_GT(test::dark_pixels(info->DisplayId(), row), 10) << "the value is drawn";

    // Back to calm air: ten rows and the old height again.
    moveTo("Portland Intl", "KPDX", 15);
    Layout again = layout();
    EXPECT_FALSE(again.feelsShown);
    EXPECT_FLOAT_EQ(again.height, calm.height);
    EXPECT_FLOAT_EQ(again.humidityTop, calm.humidityTop);

    // Closed while the row shows, the window stores the frame without it.
    moveTo("Seattle-Tacoma Intl", "KSEA", 9);
    BRect withoutRow = layout().stored;
    Send(kMsgInfoClose);
    ASSERT_TRUE(eventually([this] { return !InfoOpen(); }));
    WPrefs* record = fView->Prefs();
    record->sem.get();
    BRect saved = record->opInfoRect;
    record->sem.rel();
    EXPECT_EQ(saved, withoutRow);
    EXPECT_FLOAT_EQ(saved.Height(), calm.stored.Height());
}

TEST_F(AppletWindowsTest, ALongValueIsCutAtItsField)
{
    WPrefs* prefs = MakePrefs();
    copy_setting(prefs->opLocName, std::string(200, 'W').c_str());
    OpenApplet(prefs);
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    BRect field;
    ASSERT_TRUE(with_locked(info, [&] {
        BStringView* value = info->locationText;
        field = info->ConvertFromScreen(value->ConvertToScreen(value->Bounds()));
    }));
    int32 right = int32(field.right);
    int inside = 0;
    for (int32 y = int32(field.top); y <= int32(field.bottom); y++) {
        for (int32 x = right - 8; x <= right; x++)
            inside += !test::same_rgb(test::window_pixel(info, x, y),
                                      ui_color(B_PANEL_BACKGROUND_COLOR), 40);
        for (int32 x = right + 1; x <= right + 9; x++)
            ASSERT_TRUE(
                test::same_rgb(test::window_pixel(info, x, y), ui_color(B_PANEL_BACKGROUND_COLOR)))
                << "text beyond the field at " << x << ", " << y;
    }
    EXPECT_GT(inside, 0) << "the text should reach the field's edge";
}

TEST_F(AppletWindowsTest, TheInformationWindowReopensWhereItWasClosed)
{
    OpenApplet();
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(with_locked(info, [&] { info->MoveTo(321, 123); }));
    test::wait_idle();
    post_to(info, B_QUIT_REQUESTED); // the close box
    ASSERT_TRUE(eventually([this] { return !InfoOpen(); }));
    ASSERT_TRUE(eventually([] { return open_window<WInfoWindow>() == nullptr; }));

    info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    BRect frame;
    with_locked(info, [&] { frame = info->Frame(); });
    EXPECT_EQ(frame.LeftTop(), BPoint(321, 123));
}

// The information window's keys: Control+Tab and Control+Page Down go to
// the next tab, with Shift or Page Up to the one before, round; Escape and
// Control+W close it as its close box does.
TEST_F(AppletWindowsTest, TheInformationWindowsKeysSwitchTabsAndCloseIt)
{
    OpenApplet();
    const char tab[] = {char(B_TAB), 0};
    const char pageDown[] = {char(B_PAGE_DOWN), 0};
    const char pageUp[] = {char(B_PAGE_UP), 0};
    const char escape[] = {char(B_ESCAPE), 0};
    const char controlW[] = {0x17, 0};
    struct Step {
        const char* bytes;
        uint32 rawChar;
        uint32 modifiers;
        int32 selection; // after the key
    };
    const Step steps[] = {
        {tab, B_TAB, B_CONTROL_KEY, 1},
        {tab, B_TAB, B_CONTROL_KEY, 2},
        {tab, B_TAB, B_CONTROL_KEY, 0},
        {tab, B_TAB, B_CONTROL_KEY | B_SHIFT_KEY, 2},
        {pageUp, B_PAGE_UP, B_CONTROL_KEY, 1},
        {pageDown, B_PAGE_DOWN, B_CONTROL_KEY, 2},
        {pageDown, B_PAGE_DOWN, B_CONTROL_KEY, 0},
        // Without Control they are the focused view's.
        {pageDown, B_PAGE_DOWN, 0, 0},
    };
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    with_locked(info, [&] { info->Activate(true); });
    test::wait_idle();
    for (const Step& step : steps) {
        test::key(step.bytes, step.rawChar, step.modifiers);
        test::wait_idle();
        int32 selection = -1;
        with_locked(info, [&] { selection = info->tabView->Selection(); });
        EXPECT_EQ(selection, step.selection)
            << "after " << int(uint8(step.bytes[0])) << " with " << step.modifiers;
    }
    struct Close {
        const char* what;
        const char* bytes;
        uint32 rawChar;
        uint32 modifiers;
    };
    for (const Close& close :
         {Close{"Escape", escape, B_ESCAPE, 0}, Close{"Control+W", controlW, 'w', B_CONTROL_KEY}}) {
        info = OpenInfoWindow();
        ASSERT_NE(info, nullptr) << close.what;
        with_locked(info, [&] { info->Activate(true); });
        test::wait_idle();
        test::key(close.bytes, close.rawChar, close.modifiers);
        EXPECT_TRUE(eventually([this] { return !InfoOpen(); })) << close.what;
        EXPECT_TRUE(eventually([] { return open_window<WInfoWindow>() == nullptr; })) << close.what;
    }
}

TEST_F(AppletWindowsTest, SavingAnotherStationRetimesTheTimerAndFetchesIt)
{
    OpenApplet();
    ASSERT_TRUE(WaitForReport(9));
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    // The stored station is selected.
    ASSERT_TRUE(with_locked(window, [&] {
        int32 selected = window->locationList->CurrentSelection();
        ASSERT_GE(selected, 0);
        auto* item = dynamic_cast<WListItem*>(window->locationList->ItemAt(selected));
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->location->code, "KSEA");
    }));

    ChooseStation(window, "KBOS");
    ASSERT_TRUE(with_locked(window, [&] { window->frequencySlider->SetValue(6); }));
    post_to(window, kMsgPrefsSave);
    ASSERT_TRUE(WaitForPrefsClosed());
    EXPECT_TRUE(no_alert_open()) << "Save does not ask";
    EXPECT_EQ(StoredSettings(), "KBOS metric 30");

    ASSERT_TRUE(WaitForReport(-2)) << "the new station's report";
    EXPECT_GE(fService.ReportsFor("KBOS"), 1);
    bigtime_t interval = 0;
    int32 count = 0;
    ASSERT_TRUE(with_locked(fWindow, [&] {
        ASSERT_NE(fView->PulseRunner(), nullptr);
        fView->PulseRunner()->GetInfo(&interval, &count);
    }));
    EXPECT_EQ(interval, bigtime_t(30) * 60000000);

    // Saving without a change fetches nothing.
    int before = fService.ReportsFor("KBOS");
    window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    post_to(window, kMsgPrefsSave);
    ASSERT_TRUE(WaitForPrefsClosed());
    test::wait_idle();
    EXPECT_EQ(fService.ReportsFor("KBOS"), before);

    // Frequency 0 stops the timer.
    window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(with_locked(window, [&] { window->frequencySlider->SetValue(0); }));
    post_to(window, kMsgPrefsSave);
    ASSERT_TRUE(WaitForPrefsClosed());
    EXPECT_TRUE(eventually([this] {
        bool running = true;
        with_locked(fWindow, [&] { running = fView->IsPulseRunning(); });
        return !running;
    }));
}

TEST_F(AppletWindowsTest, AStationSavedWhileTheOldOneGetsNoAnswerIsFetchedAtOnce)
{
    // Seattle's request stays unanswered (the update would give up on it
    // after 30 s); what comes after is answered.
    fService.Hold(true);
    OpenApplet();
    ASSERT_TRUE(eventually([this] { return fService.AsksFor("KSEA") == 1; }));
    fService.Hold(false);
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    ChooseStation(window, "KBOS");
    post_to(window, kMsgPrefsSave);
    ASSERT_TRUE(WaitForPrefsClosed());

    ASSERT_TRUE(WaitForReport(-2)) << "Boston's report, without waiting for Seattle's";
    EXPECT_EQ(fService.AsksFor("KSEA"), 1) << "Seattle was asked again";
    EXPECT_EQ(fService.ReportsFor("KBOS"), 1);
    ASSERT_TRUE(eventually([&] {
        std::vector<std::string> rows = info_rows(info);
        return rows[0] == "Boston Logan Intl" && rows[2].find("-2") == 0;
    })) << info_rows(info)[0]
        << " " << info_rows(info)[2];
}

TEST_F(AppletWindowsTest, TheCloseBoxOfAChangedWindowAsksWhetherToSave)
{
    struct Case {
        const char* answer;
        int32 button; // pressed with a click
        bool closes;
        const char* stored;
    };
    const Case cases[] = {
        {"Cancel", kSaveAnswerCancel, false, "KSEA metric 15"},
        {"Don't Save", kSaveAnswerDontSave, true, "KSEA metric 15"},
        {"Save", kSaveAnswerSave, true, "KSEA 15"},
    };
    OpenApplet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        WPrefsWindow* window = open_window<WPrefsWindow>();
        if (window == nullptr)
            window = OpenPrefsWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(with_locked(window, [&] { window->metricBox->SetValue(B_CONTROL_OFF); }));
        post_to(window, B_QUIT_REQUESTED);

        AnswerSaveQuestion(c.button);

        if (c.closes)
            EXPECT_TRUE(WaitForPrefsClosed());
        else
            EXPECT_TRUE(PrefsOpen() && open_window<WPrefsWindow>() == window);
        EXPECT_EQ(StoredSettings(), c.stored);
    }
}

// The Units section shows what each setting stands for; left alone, a
// setting that follows the switch keeps following it (a Save without a
// change stores nothing); a preset sets every unit and the switch; a
// unit chosen from its menu is stored by name.
TEST_F(AppletWindowsTest, TheUnitsSectionShowsStoresAndPresetsTheUnits)
{
    WPrefs* prefs = MakePrefs();
    prefs->opWindUnit = int32(WindUnit::Knots);
    OpenApplet(prefs);
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    auto shown = [&] {
        std::string labels;
        EXPECT_TRUE(with_locked(window, [&] {
            for (BMenuField* field : window->units->fields) {
                BMenuItem* marked = field->Menu()->FindMarked();
                labels += std::string(marked != nullptr ? marked->Label() : "-") + " ";
            }
        }));
        return labels;
    };
    auto stored = [&] {
        WSemHolder hold(prefs->sem);
        return std::to_string(prefs->opTempUnit) + std::to_string(prefs->opWindUnit) +
               std::to_string(prefs->opPressureUnit) + std::to_string(prefs->opVisUnit) +
               std::to_string(prefs->opPrecipUnit) + (prefs->opMetric ? " metric" : "");
    };
    // The window's answer to 'wpda' comes after the messages posted before.
    auto saved = [&] {
        BMessage reply;
        EXPECT_EQ(BMessenger(window).SendMessage(kMsgPrefsSaved, &reply), B_OK);
        bool value = false;
        (void)reply.FindBool("saved", &value);
        return value;
    };
    EXPECT_EQ(shown(), "\xC2\xB0"
                       "C knots mmHg km mm ");
    EXPECT_TRUE(saved()) << "nothing changed yet";

    post_to(window, kMsgUnitsImperial);
    EXPECT_FALSE(saved());
    EXPECT_EQ(shown(), "\xC2\xB0"
                       "F mph inHg miles inches ");
    // A unit from its menu after the preset: hectopascals.
    ASSERT_TRUE(with_locked(window, [&] {
        window->units->fields[2]->Menu()->ItemAt(0)->SetMarked(true);
        window->units->fields[2]->Menu()->ItemAt(2)->SetMarked(false);
    }));
    post_to(window, kMsgPrefsSave);
    EXPECT_TRUE(WaitForPrefsClosed());
    EXPECT_EQ(stored(), "24122");

    window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shown(), "\xC2\xB0"
                       "F mph hPa miles inches ");
    post_to(window, kMsgUnitsMetric);
    post_to(window, kMsgPrefsSave);
    EXPECT_TRUE(WaitForPrefsClosed());
    EXPECT_EQ(stored(), "11111 metric");
}

// Clicking the Metric box: the menus of the settings that follow it show
// the units they follow now, and they go on following it when saved; a
// unit named in the settings stays.
TEST_F(AppletWindowsTest, TheUnitsThatFollowTheMetricBoxFollowItsClick)
{
    WPrefs* prefs = MakePrefs();
    prefs->opPressureUnit = int32(PressureUnit::Hectopascals);
    OpenApplet(prefs);
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(with_locked(window, [&] {
        window->metricBox->SetValue(B_CONTROL_OFF);
        (void)window->metricBox->Invoke();
    }));
    BMessage reply;
    ASSERT_EQ(BMessenger(window).SendMessage(kMsgPrefsSaved, &reply), B_OK);
    std::string labels;
    ASSERT_TRUE(with_locked(window, [&] {
        for (BMenuField* field : window->units->fields)
            labels += std::string(field->Menu()->FindMarked()->Label()) + " ";
    }));
    EXPECT_EQ(labels, "\xC2\xB0"
                      "F knots hPa miles inches ");
    post_to(window, kMsgPrefsSave);
    EXPECT_TRUE(WaitForPrefsClosed());
    WSemHolder hold(prefs->sem);
    EXPECT_FALSE(prefs->opMetric);
    EXPECT_EQ(prefs->opTempUnit, 0);
    EXPECT_EQ(prefs->opWindUnit, 0);
    EXPECT_EQ(prefs->opPressureUnit, int32(PressureUnit::Hectopascals));
}

// At the default frame every menu of the Units section shows its widest
// unit whole, inside the window, and the list keeps rows above it.
TEST_F(AppletWindowsTest, TheUnitsSectionFitsTheDefaultFrame)
{
    OpenApplet();
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(with_locked(window, [&] {
        BRect bounds = window->Bounds();
        EXPECT_EQ(bounds.Width(), kDefaultPrefRect.Width());
        for (BMenuField* field : window->units->fields) {
            float width = 0;
            field->GetPreferredSize(&width, nullptr);
            BRect frame = field->Frame();
            EXPECT_GE(frame.Width() + 1, width) << field->Label();
            EXPECT_GE(frame.left, 10) << field->Label();
            EXPECT_LE(frame.right, bounds.right - 10) << field->Label();
        }
        EXPECT_GT(window->locationList->Bounds().Height(), 100);
    }));
}

TEST_F(AppletWindowsTest, AFrequencyOffTheFiveMinuteStepsCountsAsAChange)
{
    WPrefs* prefs = MakePrefs();
    prefs->opUpdateSpeed = 17;
    OpenApplet(prefs);
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    int32 step = -1;
    ASSERT_TRUE(with_locked(window, [&] { step = window->frequencySlider->Value(); }));
    EXPECT_EQ(step, 3);
    post_to(window, B_QUIT_REQUESTED);
    AnswerSaveQuestion(kSaveAnswerDontSave);
    EXPECT_TRUE(WaitForPrefsClosed());
    EXPECT_EQ(StoredSettings(), "KSEA metric 17");
}

// The update frequency slider says its value at the right of its label,
// and follows the thumb while it is dragged and the arrow keys.
TEST_F(AppletWindowsTest, TheFrequencySliderSaysItsValueWhileItMoves)
{
    WPrefs* prefs = MakePrefs();
    prefs->opUpdateSpeed = 25;
    OpenApplet(prefs);
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    BSlider* slider = window->frequencySlider;
    auto says = [&] {
        std::string text;
        with_locked(window, [&] {
            const char* shown = slider->UpdateText();
            text = shown != nullptr ? shown : "(none)";
        });
        return text;
    };
    // The dark pixels of the value's place: the right half of the label line.
    auto ink = [&] {
        BRect line;
        with_locked(window, [&] {
            BRect bar = slider->BarFrame();
            line = slider->ConvertToParent(
                BRect(bar.left + bar.Width() / 2, 0, bar.right, bar.top - 4));
        });
        int32 dark = 0;
        for (int32 y = int32(line.top); y <= int32(line.bottom); y++)
            for (int32 x = int32(line.left); x <= int32(line.right); x++)
                dark += test::window_pixel(window, x, y).red < 100;
        return dark;
    };
    EXPECT_EQ(says(), "25 minutes");
    int32 inkOf25 = ink();
    EXPECT_GT(inkOf25, 20) << "the value is not drawn";

    // Dragged to the right end: the text follows before the button is up.
    BRect thumb, bar;
    with_locked(window, [&] {
        thumb = slider->ThumbFrame();
        bar = slider->BarFrame();
    });
    BPoint from = screen_point(
        slider, BPoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
    BPoint to = screen_point(slider, BPoint(bar.right + 20, (thumb.top + thumb.bottom) / 2));
    using display::InputType;
    test::inject(test::mouse(InputType::MouseDown, int32(from.x), int32(from.y),
                             B_PRIMARY_MOUSE_BUTTON, B_PRIMARY_MOUSE_BUTTON));
    test::inject(
        test::mouse(InputType::MouseMoved, int32(to.x), int32(to.y), 0, B_PRIMARY_MOUSE_BUTTON));
    test::wait_idle();
    EXPECT_EQ(says(), "60 minutes");
    EXPECT_NE(ink(), inkOf25) << "the drawn value did not follow the thumb";
    test::inject(
        test::mouse(InputType::MouseUp, int32(to.x), int32(to.y), B_PRIMARY_MOUSE_BUTTON, 0));
    test::wait_idle();
    EXPECT_EQ(says(), "60 minutes");

    // The keys, with the slider focused.
    with_locked(window, [&] { slider->MakeFocus(true); });
    const char left[] = {char(B_LEFT_ARROW), 0};
    const char home[] = {char(B_HOME), 0};
    test::key(left, B_LEFT_ARROW);
    test::wait_idle();
    EXPECT_EQ(says(), "55 minutes");
    test::key(home, B_HOME);
    test::wait_idle();
    EXPECT_EQ(says(), "never");
    post_to(window, B_QUIT_REQUESTED);
    AnswerSaveQuestion(kSaveAnswerDontSave);
    EXPECT_TRUE(WaitForPrefsClosed());
}

TEST_F(AppletWindowsTest, QuitWithAChangedPreferencesWindowAsksAndCancelKeepsAllOpen)
{
    OpenApplet();
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(with_locked(window, [&] { window->metricBox->SetValue(B_CONTROL_OFF); }));
    post_to(fWindow, B_QUIT_REQUESTED);
    AnswerSaveQuestion(kSaveAnswerCancel);
    EXPECT_TRUE(PrefsOpen());
    EXPECT_TRUE(is_shown(fWindow)) << "the applet's window stays";
    EXPECT_EQ(StoredSettings(), "KSEA metric 15");
    // Saving now closes the window with the change.
    post_to(window, kMsgPrefsSave);
    EXPECT_TRUE(WaitForPrefsClosed());
    EXPECT_EQ(StoredSettings(), "KSEA 15");
}

// Typing into the focused station list jumps to the station or state
// whose name or code matches, opening its region and state; Backspace and
// a pause of a second start anew. The station found is the one saved.
TEST_F(AppletWindowsTest, TypingInTheStationListFindsStationsAndStates)
{
    WPrefs* prefs = MakePrefs();
    copy_setting(prefs->opLocName, "None");
    copy_setting(prefs->opLocCode, "----");
    copy_setting(prefs->opLocZone, "------");
    OpenApplet(prefs);
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    // Read on the window's thread, moved on by the test's.
    std::atomic<bigtime_t> now{1000000000};
    ASSERT_TRUE(with_locked(window, [&] {
        window->locationList->SetTypeAheadClock([&now] { return now.load(); });
        EXPECT_TRUE(window->locationList->IsFocus());
    }));
    auto type = [&](const char* text) {
        for (const char* p = text; *p != '\0';) {
            size_t length = static_cast<unsigned char>(*p) >= 0xC0 ? 2 : 1;
            std::string bytes(p, length);
            test::key(bytes.c_str(), uint32(static_cast<unsigned char>(bytes[0])));
            p += length;
            // The clock moves on only once the window has taken the key.
            test::wait_idle();
            now += 150000;
        }
    };
    struct Found {
        std::string keyboard;  // the row with the focus
        std::string selection; // the selected row, "" for none
        std::string state;     // the keyboard row's heading, open
        bool inView = false;
    };
    auto found = [&] {
        Found f;
        with_locked(window, [&] {
            BOutlineListView* list = window->locationList;
            auto* row = static_cast<BStringItem*>(list->ItemAt(list->KeyboardIndex()));
            auto* selected = static_cast<BStringItem*>(list->ItemAt(list->CurrentSelection()));
            f.keyboard = row != nullptr ? row->Text() : "";
            f.selection = selected != nullptr ? selected->Text() : "";
            if (row == nullptr)
                return;
            BListItem* up = list->Superitem(row);
            f.state =
                up != nullptr && up->IsExpanded() ? static_cast<BStringItem*>(up)->Text() : "";
            f.inView = list->Bounds().Contains(list->ItemFrame(list->KeyboardIndex()));
        });
        return f;
    };
    struct Case {
        const char* typed;
        bool pauseBefore;
        const char* keyboard;
        const char* selection;
        const char* state;
    } const cases[] = {
        // Not Roseau, nor Seattle Boeing Field: KSEA ends with "sea".
        {"sea", false, "Seattle-Tacoma Intl", "Seattle-Tacoma Intl", "Washington"},
        {"ksea", true, "Seattle-Tacoma Intl", "Seattle-Tacoma Intl", "Washington"},
        {"bos", true, "Boston Logan Intl", "Boston Logan Intl", "Massachusetts"},
        {"Z\xC3\x9CRICH", true, "Zurich-Kloten", "Zurich-Kloten", "Switzerland"}, // ZÜRICH
        {"zurich", true, "Zurich-Kloten", "Zurich-Kloten", "Switzerland"},
        {"q", false, "Zurich-Kloten", "Zurich-Kloten", "Switzerland"}, // "zurichq": a miss
        // A state by its code: opened, with the focus. The selection stays
        // where the "w" before it went (the first name with a w: Weedon
        // Field), since a heading cannot be chosen.
        {"wa", true, "Washington", "Weedon Field", "United States"},
        {"\x08M\xC3\xBCnchen", false, "Munchen", "Munchen", "Germany"}, // Backspace, München
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.pauseBefore)
            now += kTypeAheadPause;
        type(c.typed);
        Found f = found();
        EXPECT_EQ(f.keyboard, c.keyboard);
        EXPECT_EQ(f.selection, c.selection);
        EXPECT_EQ(f.state, c.state);
        EXPECT_TRUE(f.inView);
    }
    // The state found is open.
    ASSERT_TRUE(with_locked(window, [&] {
        for (int32 i = 0; i < window->locationList->FullListCountItems(); i++) {
            auto* item = static_cast<WListItem*>(window->locationList->FullListItemAt(i));
            if (item->location->children != nullptr &&
                strcmp(item->location->name, "Washington") == 0) {
                EXPECT_TRUE(item->IsExpanded());
            }
        }
    }));
    // What was found is what Save stores.
    post_to(window, kMsgPrefsSave);
    ASSERT_TRUE(WaitForPrefsClosed());
    EXPECT_EQ(StoredSettings(), "EDDM metric 15");
}

TEST_F(AppletWindowsTest, CancelNeverAsks)
{
    OpenApplet();
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    ChooseStation(window, "KBOS");
    ASSERT_TRUE(with_locked(window, [&] { window->detailedBox->SetValue(B_CONTROL_OFF); }));
    test::key("\x1b", B_ESCAPE);
    ASSERT_TRUE(WaitForPrefsClosed());
    EXPECT_TRUE(no_alert_open());
    EXPECT_EQ(StoredSettings(), "KSEA metric 15");
}

// A locations file that gives no list (here: binary) is said in the
// preferences window, which offers the built-in list instead.
TEST_F(AppletWindowsTest, AnUnreadableLocationsFileIsSaidAndTheBuiltInListShown)
{
    OpenApplet();
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->locationsNotice[0], nullptr) << "a notice without cause";
    test::key("\x1b", B_ESCAPE);
    ASSERT_TRUE(WaitForPrefsClosed());

    std::string binary;
    for (int i = 0; i < 2048; i++)
        binary.push_back(char((i * 37 + 11) % 256));
    {
        std::ofstream(fSettings.File(kLocationsFileName), std::ios::binary) << binary;
    }
    window = OpenPrefsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(with_locked(window, [&] {
        BRect list = window->locationList->Parent()->Frame();
        float above = window->Bounds().top;
        for (size_t i = 0; i < std::size(kLocationsNotice); i++) {
            BStringView* line = window->locationsNotice[i];
            ASSERT_NE(line, nullptr);
            EXPECT_STREQ(line->Text(), kLocationsNotice[i]);
            // Whole, between the prompt and the list, one under the other.
            BRect frame = line->Frame();
            EXPECT_LE(line->StringWidth(line->Text()), frame.Width()) << line->Text();
            EXPECT_GT(frame.top, above);
            EXPECT_LT(frame.bottom, list.top);
            above = frame.bottom;
        }
    }));
    EXPECT_STREQ(kLocationsNotice[0], "Nimbolo_locations could not be read.");
    EXPECT_STREQ(kLocationsNotice[1], "The built-in list is shown instead.");
    ChooseStation(window, "KBOS");
    test::key("\x1b", B_ESCAPE);
    ASSERT_TRUE(WaitForPrefsClosed());
    EXPECT_EQ(read_text_file(fSettings.File(kLocationsFileName)), binary) << "the file was changed";
}

TEST_F(AppletWindowsTest, TheMenuAndTheAboutBox)
{
    OpenApplet();
    std::vector<std::string> labels;
    bool deskbarMarked = true;
    ASSERT_TRUE(with_locked(fWindow, [&] {
        BPopUpMenu* menu = fView->ContextMenu();
        for (int32 i = 0; i < menu->CountItems(); i++) {
            BMenuItem* item = menu->ItemAt(i);
            if (dynamic_cast<BSeparatorItem*>(item) != nullptr) {
                labels.push_back("-");
                continue;
            }
            // The label and the shortcut shown beside it.
            uint32 keys = 0;
            char key = item->Shortcut(&keys);
            std::string label = item->Label();
            if (key != 0 && keys == B_COMMAND_KEY)
                label += std::string(" Alt+") + char(toupper(key));
            labels.push_back(label);
        }
        deskbarMarked = menu->ItemAt(0)->IsMarked();
    }));
    const std::vector<std::string> expected = {
        "Deskbar Mode Alt+D", "-", "About Nimbolo Alt+A", "Preferences Alt+P", "Update Alt+U",
        "Info Alt+I",         "-", "Quit Alt+Q"};
    EXPECT_EQ(labels, expected);
    EXPECT_FALSE(deskbarMarked) << "the window is not in the tray";
    // The tray's view: no shortcuts bound there, none shown.
    {
        auto* trayPrefs = new WPrefs(WPrefsStorage::MemoryOnly);
        trayPrefs->opInDeskbar = true;
        WView tray(BRect(0, 0, 16, 16), trayPrefs);
        for (int32 i = 0; i < tray.ContextMenu()->CountItems(); i++)
            EXPECT_EQ(tray.ContextMenu()->ItemAt(i)->Shortcut(), 0) << i;
    }

    // The menu item and the platform's request show the same box, titled
    // as an About box; asked twice, one box comes to the front.
    Send(kMsgAbout);
    Send(B_ABOUT_REQUESTED);
    BAlert* about = nullptr;
    ASSERT_TRUE(eventually([&] {
        about = open_window<BAlert>();
        return about != nullptr && is_shown(about);
    })) << "no About box";
    test::wait_idle();
    int boxes = 0;
    for (int32 i = 0; i < BApplication::CountWindows(); i++)
        boxes += dynamic_cast<BAlert*>(BApplication::WindowAt(i)) != nullptr;
    EXPECT_EQ(boxes, 1);
    std::string title;
    std::string text;
    ASSERT_TRUE(with_locked(about, [&] {
        title = about->Title();
        text = about->TextView()->Text();
    }));
    EXPECT_EQ(title, "About Nimbolo");
    EXPECT_EQ(text, "Nimbolo 1.5\nCopyright 2002 Quarvel");
    EXPECT_TRUE(AlertCatcher::Texts().empty()) << "not an error";
    // Its button closes it.
    BRect button;
    ASSERT_TRUE(with_locked(about, [&] {
        BButton* ok = about->ButtonAt(0);
        button = ok->ConvertToScreen(ok->Bounds());
    }));
    test::click(int32(button.left) + 8, int32(button.top) + 8);
    EXPECT_TRUE(eventually(no_alert_open));
}

// A second start on the same settings asks the view to bring its windows
// forward: the applet's, then the information and preferences windows
// over it.
TEST_F(AppletWindowsTest, BringingForwardActivatesTheAppletsWindows)
{
    OpenApplet();
    WInfoWindow* info = OpenInfoWindow();
    WPrefsWindow* window = OpenPrefsWindow();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(window, nullptr);
    auto active = [](const BWindow* w) {
        for (const display::WindowInfo& i : DisplayServer::Get()->Windows()) {
            if (i.id == w->DisplayId())
                return i.active;
        }
        return false;
    };
    with_locked(fWindow, [&] { fWindow->Activate(true); });
    test::wait_idle();
    ASSERT_TRUE(active(fWindow));
    Send(kMsgBringForward);
    // The two come over the applet's window, each on its own thread: one
    // of them ends in front.
    EXPECT_TRUE(eventually([&] { return active(window) || active(info); }))
        << "the applet's other windows";
    EXPECT_FALSE(active(fWindow));
}

// Alt and the key of a menu item do what the item does, Alt+Q included.
TEST_F(AppletWindowsTest, TheWindowsShortcutsAreTheMenus)
{
    BApplication app(kAppSignature);
    OpenApplet();
    std::thread user([this] {
        EXPECT_TRUE(WaitForReport(9));
        // The applet's window has the keyboard, as after a click on it.
        with_locked(fWindow, [&] { fWindow->Activate(true); });
        test::wait_idle();
        test::key("u", 'u', B_COMMAND_KEY);
        EXPECT_TRUE(eventually([&] { return fService.ReportsFor("KSEA") >= 2; })) << "Alt+U";
        EXPECT_TRUE(WaitForReport(9));
        test::key("i", 'i', B_COMMAND_KEY);
        EXPECT_TRUE(eventually([&] { return InfoOpen(); })) << "Alt+I";
        test::wait_idle();
        with_locked(fWindow, [&] { fWindow->Activate(true); });
        test::wait_idle();
        test::key("q", 'q', B_COMMAND_KEY);
    });
    thread_id windowThread = fWindow->Thread();
    app.Run(); // until Alt+Q
    user.join();
    fWindow = nullptr;
    fView = nullptr;
    status_t result = B_OK;
    wait_for_thread(windowThread, &result);
    EXPECT_TRUE(eventually([] { return open_window<WInfoWindow>() == nullptr; }));
}

// Quit from the menu, with a running application: the window's frame is
// stored, and the next start opens there.
TEST_F(AppletWindowsTest, QuitStoresTheFrameForTheNextStart)
{
    {
        BApplication app(kAppSignature);
        OpenApplet();
        std::thread user([this] {
            EXPECT_TRUE(WaitForReport(9));
            with_locked(fWindow, [&] { fWindow->MoveTo(250, 160); });
            test::wait_idle();
            BMessenger(fView).SendMessage(kMsgQuit);
        });
        thread_id windowThread = fWindow->Thread();
        app.Run();
        user.join();
        fWindow = nullptr;
        fView = nullptr;
        // The view, and with it the preferences record, goes last.
        status_t result = B_OK;
        wait_for_thread(windowThread, &result);
    }
    WPrefs* saved = new WPrefs;
    EXPECT_EQ(saved->opWinRect, BRect(250, 160, 350, 240));
    OpenApplet(saved);
    BRect frame;
    with_locked(fWindow, [&] { frame = fWindow->Frame(); });
    EXPECT_EQ(frame, BRect(250, 160, 350, 240));
}

// Frames from the settings file that no window can open at put each window
// at its default instead; frames that still show the window are kept.
TEST_F(AppletWindowsTest, StoredFramesThatCannotShowTheWindowGiveWayToTheDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        BRect frame;
        bool kept;
    } cases[] = {
        {"NaN", BRect(nan, nan, nan, nan), false},
        {"3.4e38", BRect(huge, huge, huge, huge), false},
        {"-3.4e38 to 3.4e38", BRect(-huge, -huge, huge, huge), false},
        {"1 x 1 far off", BRect(13824, 13824, 13825, 13825), false},
        {"wholly off the screen", BRect(2000, 100, 2400, 600), false},
        {"below every minimum", BRect(100, 100, 110, 110), false},
        {"larger than the screen", BRect(0, 0, 1100, 800), false},
        {"partly off the screen", BRect(-100, 100, 300, 720), true},
    };
    // A frame kept is moved onto the screen, its size unchanged.
    const BRect keptShown(0, 100, 400, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WPrefs* prefs = MakePrefs();
        prefs->opWinRect = c.frame;
        prefs->opPrefRect = c.frame;
        prefs->opInfoRect = c.frame;
        OpenApplet(prefs);
        WInfoWindow* info = OpenInfoWindow();
        WPrefsWindow* preferences = OpenPrefsWindow();
        ASSERT_NE(info, nullptr);
        ASSERT_NE(preferences, nullptr);
        BRect frames[3];
        BRect infoStored;
        with_locked(fWindow, [&] { frames[0] = fWindow->Frame(); });
        with_locked(info, [&] {
            frames[1] = info->Frame();
            infoStored = info->StoredFrame();
        });
        with_locked(preferences, [&] { frames[2] = preferences->Frame(); });
        EXPECT_EQ(frames[0], c.kept ? keptShown : kDefaultWinRect);
        // The information window grows by itself when its rows need it.
        BRect infoFrame = c.kept ? keptShown : kDefaultInfoRect;
        EXPECT_EQ(frames[1].LeftTop(), infoFrame.LeftTop());
        EXPECT_EQ(frames[1].Width(), infoFrame.Width());
        EXPECT_GE(frames[1].Height(), infoFrame.Height());
        EXPECT_EQ(frames[2], c.kept ? keptShown : kDefaultPrefRect);
        CloseApplet();
        // Written back: the next start opens there too.
        WPrefs stored;
        EXPECT_EQ(stored.opWinRect, frames[0]);
        // Without the feels-like row, which comes and goes with the weather.
        EXPECT_EQ(stored.opInfoRect, infoStored);
        EXPECT_EQ(stored.opPrefRect, frames[2]);
    }
}

// The first timed update of a start comes a random 5 to 60 seconds after
// the interval, so that installations started together do not ask the
// services together; the interval itself is the one chosen.
TEST_F(AppletWindowsTest, TheFirstTimedUpdateIsSpreadOverAMinute)
{
    OpenApplet();
    bigtime_t interval = 0;
    int32 count = 0;
    ASSERT_TRUE(with_locked(fWindow, [&] {
        ASSERT_NE(fView->PulseRunner(), nullptr);
        fView->PulseRunner()->GetInfo(&interval, &count);
    }));
    const bigtime_t every = bigtime_t(15) * 60000000;
    EXPECT_GE(interval, every + 5000000);
    EXPECT_LE(interval, every + 60000000);
    EXPECT_LT(count, 0) << "without end";
}

// "Start at login" shows whether the desktop's autostart folder holds the
// applet's entry when the window opens, and Save writes or removes it.
TEST_F(AppletWindowsTest, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    OpenApplet();
    std::string entry = fSettings.File("autostart/nimbolo.desktop");
    auto box_on = [](WPrefsWindow* window) {
        bool on = false;
        EXPECT_TRUE(with_locked(window, [&] { on = window->loginBox->Value() == B_CONTROL_ON; }));
        return on;
    };
    for (bool turnOn : {true, false}) {
        SCOPED_TRACE(turnOn ? "on" : "off");
        WPrefsWindow* window = OpenPrefsWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(box_on(window), !turnOn) << "the box shows the entry as it stands";
        ASSERT_TRUE(with_locked(window, [&] {
            window->loginBox->SetValue(turnOn ? B_CONTROL_ON : B_CONTROL_OFF);
        }));
        post_to(window, kMsgPrefsSave);
        ASSERT_TRUE(WaitForPrefsClosed());
        std::ifstream file(entry);
        EXPECT_EQ(file.good(), turnOn);
        if (turnOn) {
            std::string text((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos) << text;
            EXPECT_NE(text.find("\nExec=/"), std::string::npos) << text;
        }
    }
}

} // namespace
} // namespace applet
