// SPDX-License-Identifier: GPL-3.0-or-later
// The applet as a screen reader meets it: on the distribution's AT-SPI2
// stack (at-spi2-core's launcher and registry on a private session bus), a
// python3-pyatspi reader walks the windows, reads the information window,
// chooses a station in the preferences and saves them, and hears the
// events; while accessibility is off it finds nothing.
#include "desktop/tests/AccessibleTestSupport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "desktop/WInfoWindow.h"
#include "desktop/WPrefsWindow.h"
#include "interface/CheckBox.h"
#include "interface/OutlineListView.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/TextView.h"

namespace applet
{
namespace
{

// Searches depth first and returns the first tab view met, testing the view itself before its
// children. A null view gives nullptr, because the cast and the loop condition both allow for it,
// so ChildAt(0) of an empty window can be passed straight in. The caller keeps the window locked,
// since the child lists are read here.
BTabView* tab_view_in(BView* view)
{
    if (auto* tabs = dynamic_cast<BTabView*>(view))
        return tabs;
    for (int32 i = 0; view != nullptr && i < view->CountChildren(); i++) {
        if (BTabView* tabs = tab_view_in(view->ChildAt(i)))
            return tabs;
    }
    return nullptr;
}

// One line of the reader's walk: "<depth> <role> | <name> | <states> | x y w h".
struct Walked {
    // The depth tells the kind of object: 0 is the application and 1 a window's frame; what a
    // window holds is deeper. The numbers start at 0, so a line whose extents cannot be read
    // leaves a width of 0, which the extents check rejects for an object that is showing.
    int depth = 0;
    std::string role, name, states;
    int x = 0, y = 0, width = 0, height = 0;
};

// Turns the reader's output into objects in the order they were walked, and passes over lines of
// any other form. For "2 label | Wind | showing | 5 6 40 12" the space is at 1 and the bars at 7,
// 14 and 24, so the role is the 5 characters from 2 ("label"), the name the 4 from 10 ("Wind"),
// the states the 7 from 17, and the numbers start at 27.
std::vector<Walked> walked(const std::string& output)
{
    std::vector<Walked> objects;
    for (const std::string& line : lines_of(output)) {
        Walked object;
        size_t space = line.find(' ');
        size_t bar1 = line.find(" | ");
        // A bar that is not found hands its npos on to the next, so testing bar3 below covers all
        // three. Without this, npos + 3 would wrap round to 2 and the search would start again
        // near the head of the line.
        size_t bar2 = bar1 == std::string::npos ? bar1 : line.find(" | ", bar1 + 3);
        size_t bar3 = bar2 == std::string::npos ? bar2 : line.find(" | ", bar2 + 3);
        // An empty line has no space and is dropped before its first character is looked at.
        if (space == std::string::npos || bar3 == std::string::npos || !isdigit(line[0]))
            continue;
        object.depth = atoi(line.c_str());
        object.role = line.substr(space + 1, bar1 - space - 1);
        object.name = line.substr(bar1 + 3, bar2 - bar1 - 3);
        object.states = line.substr(bar2 + 3, bar3 - bar2 - 3);
        // The extents follow the third bar; its three characters are skipped like those of the
        // other two.
        sscanf(line.c_str() + bar3 + 3, "%d %d %d %d", &object.x, &object.y, &object.width,
               &object.height);
        objects.push_back(object);
    }
    return objects;
}

bool has_state(const Walked& object, const char* state)
{
    // Commas are put round both the list and the state, so that whole names are compared:
    // "checked" is found in "enabled,checked" but not in "unchecked", and the first and last names
    // of the list need no case of their own.
    std::string states = "," + object.states + ",";
    return states.find("," + std::string(state) + ",") != std::string::npos;
}

TEST_F(AccessibleAppletTest, ReaderWalksEveryWindowWithRolesNamesStatesAndExtents)
{
    // The second argument says whether accessibility starts switched on. The stack is a local of
    // the test, so it has to stay in scope as long as readers are run against it.
    test::AccessibilityStack stack(fDir.Path(), true);
    ASSERT_TRUE(stack.ok()) << stack.failure();
    OpenReportedApplet();
    Send(kMsgInfo);
    // The request is a message handled on another thread, so the window is waited for instead of
    // being expected at once. Both windows have to be open before the walk, which is a single
    // snapshot.
    ASSERT_TRUE(eventually([] { return open_window<WInfoWindow>() != nullptr; }));
    Send(kMsgPreferences);
    ASSERT_TRUE(eventually([] { return open_window<WPrefsWindow>() != nullptr; }));
    ASSERT_EQ(accessibility::start_accessibility("Nimbolo"), B_OK);

    std::string output = test::AccessibilityStack::Read({"walk", "Nimbolo"});
    std::vector<Walked> objects = walked(output);
    ASSERT_FALSE(objects.empty()) << output;
    EXPECT_EQ(objects[0].role, "application");
    EXPECT_EQ(objects[0].name, "Nimbolo");

    // What a reader must find, in every window (role, name).
    const std::pair<const char*, const char*> wanted[] = {
        {"frame", "Nimbolo, 9 °C, light rain, Seattle-Tacoma Intl"},
        {"image", "Light rain"},
        {"frame", "Nimbolo Info"},
        {"page tab list", ""},
        {"page tab", "Current Conditions"},
        {"page tab", "Forecast"},
        {"label", "Temperature:"},
        {"label", "9 °C"},
        {"label", "Light rain"},
        {"text", "Status"},
        {"frame", "Nimbolo Preferences"},
        {"push button", "Save"},
        {"push button", "Cancel"},
        {"push button", "Use my location"},
        {"check box", "Metric"},
        {"check box", "Detailed Forecast"},
        {"slider", "Update Frequency:"},
        // The station outline is named by the prompt above the search.
        {"tree", "Please Select your Location:"},
        {"tree item", "Washington"},
        {"tree item", "Seattle-Tacoma Intl"},
        {"list item", "Seattle-Tacoma Intl (KSEA), shown"},
        {"entry", "Find a town:"},
    };
    // One match anywhere in the walk is enough for each pair, whichever window it is in. The whole
    // output goes into the failure text, since a missing name is often there under another role.
    for (const auto& [role, name] : wanted) {
        bool found = false;
        for (const Walked& object : objects)
            found = found || (object.role == role && object.name == name);
        EXPECT_TRUE(found) << "no " << role << " \"" << name << "\" in\n" << output;
    }

    // Every object shown lies inside its window's frame; the rows scrolled
    // out of the station list are not shown.
    const Walked* frame = nullptr;
    int shownRows = 0, hiddenRows = 0;
    for (const Walked& object : objects) {
        // The walk lists a window before what it holds, so each object belongs to the last frame
        // seen. The pointer stays good because the vector no longer grows.
        if (object.depth == 1) {
            frame = &object;
            EXPECT_TRUE(has_state(object, "showing")) << object.name;
            continue;
        }
        // The conditional picks which of the two counters is incremented. Rows are counted before
        // the test below leaves out the objects that are not showing.
        if (object.role == "tree item")
            (has_state(object, "showing") ? shownRows : hiddenRows)++;
        if (frame == nullptr || !has_state(object, "showing"))
            continue;
        // An object with its left edge at 100 and a width of 50 needs a frame that starts at 100
        // or less and ends at 150 or more. Edges that coincide are accepted, an empty width is
        // not.
        EXPECT_GT(object.width, 0) << object.role << " " << object.name;
        EXPECT_GE(object.x, frame->x) << object.role << " " << object.name;
        EXPECT_GE(object.y, frame->y) << object.role << " " << object.name;
        EXPECT_LE(object.x + object.width, frame->x + frame->width) << object.role;
        EXPECT_LE(object.y + object.height, frame->y + frame->height) << object.role;
    }
    // Both counts matter: rows in view show that the list is exported with its real position, and
    // rows out of view show that the scrolled part is exported too without claiming to be showing.
    EXPECT_GT(shownRows, 5);
    EXPECT_GT(hiddenRows, 20);

    // States as the controls are: the chosen station selected, the tab of
    // the first page selected, the check boxes as the settings say.
    struct Expected {
        const char* role;
        const char* name;
        const char* state;
        // False asks that the state be absent, as for the Forecast tab while the first page is in
        // front.
        bool has;
    };
    const Expected states[] = {
        {"tree item", "Seattle-Tacoma Intl", "selected", true},
        {"tree item", "Washington", "expanded", true},
        {"page tab", "Current Conditions", "selected", true},
        {"page tab", "Forecast", "selected", false},
        {"check box", "Metric", "checked", true},
        {"push button", "Save", "is default", true},
    };
    for (const Expected& row : states) {
        // Every object with this role and name is checked, not just the first. A row that matched
        // nothing would pass silently, but each pair in this table is also in the wanted list
        // above, which fails when it is missing.
        for (const Walked& object : objects) {
            if (object.role == row.role && object.name == row.name) {
                EXPECT_EQ(has_state(object, row.state), row.has)
                    << row.role << " " << row.name << " " << row.state;
            }
        }
    }
}

TEST_F(AccessibleAppletTest, ReaderReadsTheConditionRowsAndTheForecast)
{
    WInfoWindow* info = OpenForReader<WInfoWindow>(kMsgInfo);
    ASSERT_NE(info, nullptr);

    // Each value (on the first page, shown now) is labelled by its row's label.
    std::string labelled = test::AccessibilityStack::Read({"labels", "Nimbolo"});
    EXPECT_TRUE(has_line(labelled, "labelled 9 °C by Temperature:")) << labelled;
    EXPECT_TRUE(has_line(labelled, "labelled Light rain by Conditions:")) << labelled;
    // This run comes after the one for the labels because it ends with the Forecast tab chosen,
    // and the labels are read from the first page while that is the one shown.
    std::string output = test::AccessibilityStack::Read({"rows", "Nimbolo"});
    // Each row as the window shows it, label and value.
    std::vector<std::string> expected;
    std::string forecast;
    // The texts are copied under the window's lock, as the window's own thread may change them.
    // The comparisons work on the copies, so the window is not held up while they run.
    ASSERT_TRUE(with_locked(info, [&] {
        for (BStringView* value :
             {info->locationText, info->timeText, info->tempText, info->dewText, info->skyText,
              info->condText, info->windText, info->visText, info->presText, info->humText})
            expected.push_back(value->Text());
        forecast = info->forecastText->Text();
    }));
    for (const std::string& value : expected)
        EXPECT_TRUE(has_line(output, " " + value)) << value << " not read in\n" << output;
    EXPECT_TRUE(has_line(output, "row Temperature: 9 °C")) << output;
    EXPECT_TRUE(has_line(output, "row Conditions: Light rain")) << output;
    // An empty forecast would reduce the next check to the bare word "forecast", so it ends the
    // test here.
    ASSERT_FALSE(forecast.empty());
    // The comparison stops at the first line break; without one, find gives npos and substr takes
    // the whole text.
    EXPECT_TRUE(has_line(output, "forecast " + forecast.substr(0, forecast.find('\n')))) << output;
    // Its first line as wrapped on the screen, the caret at the top, the
    // first character drawn inside the text.
    std::string firstLine;
    int32 lineEnd = 0;
    ASSERT_TRUE(with_locked(info, [&] {
        lineEnd = info->forecastText->OffsetAt(1);
        firstLine = forecast.substr(0, size_t(lineEnd));
    }));
    // The break or the blanks at which the line was wrapped still belong to it; they are taken off
    // so that the comparison does not hang on how the reader prints the end of a line.
    while (!firstLine.empty() && (firstLine.back() == '\n' || firstLine.back() == ' '))
        firstLine.pop_back();
    EXPECT_TRUE(has_line(output, "line 0 ")) << output;
    EXPECT_TRUE(has_line(output, " " + firstLine)) << firstLine << " not the first line in\n"
                                                   << output;
    EXPECT_TRUE(has_line(output, "caret 0")) << output;
    EXPECT_TRUE(has_line(output, "first character inside")) << output;
    EXPECT_TRUE(has_line(output, "offset at its middle 0")) << output;
    // The reader chose the Forecast tab by Selection.
    int32 tab = -1;
    ASSERT_TRUE(with_locked(info, [&] {
        if (BTabView* tabs = tab_view_in(info->ChildAt(0)))
            tab = tabs->Selection();
    }));
    // Tabs count from 0, so 1 is Forecast. A tab of -1 here means that no tab view was found in
    // the window.
    EXPECT_EQ(tab, 1);
}

TEST_F(AccessibleAppletTest, ReaderChoosesAStationBySelectionAndSavesByAction)
{
    ASSERT_NE(OpenForReader<WPrefsWindow>(kMsgPreferences), nullptr);

    // One reader run does the whole of it: it selects the station, presses the button by its
    // action and collects the events heard meanwhile. The lines below check its account, and the
    // checks after them what the applet made of it.
    std::string output = test::AccessibilityStack::Read({"choose", "Nimbolo", "Spokane Intl"});
    EXPECT_TRUE(has_line(output, "selected True")) << output;
    EXPECT_TRUE(has_line(output, "chosen Spokane Intl")) << output;
    EXPECT_TRUE(has_line(output, "action click")) << output;
    EXPECT_TRUE(has_line(output, "pressed True")) << output;
    // The events of the choice: the list's selection changed, the row is
    // selected.
    EXPECT_TRUE(has_line(output, "event object:selection-changed tree")) << output;
    // The number at the end is the state's new value, 1 for gained and 0 for lost.
    EXPECT_TRUE(has_line(output, "event object:state-changed:selected tree item Spokane Intl 1"))
        << output;
    // Save stored the station and closed the window.
    EXPECT_TRUE(eventually([] { return open_window<WPrefsWindow>() == nullptr; }))
        << "Save did not close the preferences";
    // Polled, because the window's going and the stored name are seen from this thread while
    // others do the work. The name is copied while the semaphore is held and compared after its
    // release, so the record is held no longer than the copy takes.
    EXPECT_TRUE(eventually([this] {
        WPrefs* prefs = fView->Prefs();
        prefs->sem.get();
        std::string name = prefs->opLocName;
        prefs->sem.rel();
        return name == "Spokane Intl";
    })) << "the station was not saved";
}

TEST_F(AccessibleAppletTest, ReaderClosesABranchOfTheStationListByItsAction)
{
    WPrefsWindow* prefs = OpenForReader<WPrefsWindow>(kMsgPreferences);
    ASSERT_NE(prefs, nullptr);
    int32 rowsBefore = 0;
    // CountItems of an outline list counts the rows not hidden under a closed branch, so it falls
    // when Washington is closed although no station leaves the list.
    ASSERT_TRUE(with_locked(prefs, [&] { rowsBefore = prefs->locationList->CountItems(); }));

    // The chosen station's state is open; closing it hides its stations.
    std::string output = test::AccessibilityStack::Read({"branch", "Nimbolo", "Washington"});
    EXPECT_TRUE(has_line(output, "action collapse")) << output;
    EXPECT_TRUE(has_line(output, "pressed True")) << output;
    EXPECT_TRUE(has_line(output, "event object:state-changed:expanded tree item Washington 0"))
        << output;
    // To a reader the hidden rows are removed children of the tree, so the collapse is heard as a
    // removal as well as a change of the expanded state.
    EXPECT_TRUE(has_line(output, "event object:children-changed:remove tree")) << output;
    int32 rowsAfter = 0;
    ASSERT_TRUE(with_locked(prefs, [&] { rowsAfter = prefs->locationList->CountItems(); }));
    EXPECT_LT(rowsAfter, rowsBefore);
}

TEST_F(AccessibleAppletTest, ReaderHearsFocusAndCheckedChanges)
{
    WPrefsWindow* prefs = OpenForReader<WPrefsWindow>(kMsgPreferences);
    ASSERT_NE(prefs, nullptr);

    // The window's title is passed along with the name of the check box, so that the reader looks
    // for Metric in the preferences window.
    std::string output =
        test::AccessibilityStack::Read({"focus", "Nimbolo", "Nimbolo Preferences", "Metric"});
    EXPECT_TRUE(has_line(output, "focused True")) << output;
    EXPECT_TRUE(has_line(output, "pressed True")) << output;
    EXPECT_TRUE(has_line(output, "event object:state-changed:focused check box Metric 1"))
        << output;
    // Metric is on in these settings, so one press clears it and the event carries 0.
    EXPECT_TRUE(has_line(output, "event object:state-changed:checked check box Metric 0"))
        << output;
    bool metric = true;
    // The reader's report is compared with the control itself: the value and the focus are read
    // under one lock and so belong to the same moment.
    ASSERT_TRUE(with_locked(prefs, [&] {
        metric = prefs->metricBox->Value() != B_CONTROL_OFF;
        EXPECT_EQ(prefs->CurrentFocus(), prefs->metricBox);
    }));
    EXPECT_FALSE(metric) << "the action did not turn the check box over";
    // As it was, so that closing asks nothing.
    ASSERT_TRUE(with_locked(prefs, [&] { prefs->metricBox->SetValue(B_CONTROL_ON); }));
}

TEST_F(AccessibleAppletTest, NothingIsExportedWhileAccessibilityIsOffAndTheSwitchIsFollowed)
{
    test::AccessibilityStack stack(fDir.Path(), false);
    ASSERT_TRUE(stack.ok()) << stack.failure();
    OpenReportedApplet();
    // Starting succeeds although accessibility is off. It also begins following the switch, which
    // is why the test does not call it again after turning the switch on.
    ASSERT_EQ(accessibility::start_accessibility("Nimbolo"), B_OK);
    EXPECT_EQ(test::AccessibilityStack::Read({"absent", "Nimbolo", "1"}), "absent\n");

    // Turned on while the applet runs: it comes.
    ASSERT_TRUE(stack.SetEnabled(true));
    EXPECT_EQ(test::AccessibilityStack::Read({"absent", "Nimbolo", "10"}), "present\n");
    // And off again: it goes.
    ASSERT_TRUE(stack.SetEnabled(false));
    // The withdrawal happens some time after the switch is set, so the reader is run again until
    // it finds nothing, for up to ten seconds.
    EXPECT_TRUE(eventually(
        [] {
            return test::AccessibilityStack::Read({"absent", "Nimbolo", "0"}) == "absent\n";
        },
        std::chrono::milliseconds(10000)));
}

// The shown pop-up menu window, if any.
bool menu_open()
{
    // Asks the display server rather than the reader, so the answer does not depend on
    // accessibility and also serves the keyboard test, which starts none.
    for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
        if (info.popup && info.visible)
            return true;
    }
    return false;
}

// Sends a press and its release to the active window. All function keys share the one character
// B_FUNCTION_KEY; the key code is what tells F10 from the menu key, so both have to be filled in.
void press_function_key(int32 key, uint32 modifiers)
{
    display::InputEvent event;
    event.type = display::InputType::KeyDown;
    event.key = key;
    event.modifiers = modifiers;
    event.rawChar = B_FUNCTION_KEY;
    event.bytes[0] = B_FUNCTION_KEY;
    event.byteCount = 1;
    test::inject(event);
    // The same event is sent again with its type changed, so the release carries the key and
    // modifiers of the press.
    event.type = display::InputType::KeyUp;
    test::inject(event);
}

TEST_F(AccessibleAppletTest, TheMenuKeyAndShiftF10OpenTheContextMenu)
{
    OpenReportedApplet();
    // The keys go to the active window.
    ASSERT_TRUE(eventually([this] {
        // Stays false when the window cannot be locked, so that counts as not active yet and is
        // tried again.
        bool active = false;
        with_locked(fWindow, [&] { active = fWindow->IsActive(); });
        return active;
    })) << "the applet's window is not active";
    struct Case {
        int32 key;
        uint32 modifiers;
        bool opens;
    };
    const Case cases[] = {
        {B_CONTEXT_MENU_KEY, 0, true},
        {B_F10_KEY, B_SHIFT_KEY | B_LEFT_SHIFT_KEY, true},
        {B_F10_KEY, 0, false},
    };
    for (const Case& c : cases) {
        press_function_key(c.key, c.modifiers);
        // Needed for the key that must open nothing: the absence of a menu says something only
        // after the key has been dealt with.
        test::wait_idle();
        if (!c.opens) {
            EXPECT_FALSE(menu_open()) << "key " << c.key;
            continue;
        }
        EXPECT_TRUE(eventually(menu_open)) << "no menu for key " << c.key;
        // Each case has to start without a menu. One left open by Shift+F10 would make the plain
        // F10 that follows look as if it had opened it.
        test::key("\x1b", B_ESCAPE);
        EXPECT_TRUE(eventually([] { return !menu_open(); })) << "Escape left the menu open";
    }
}

TEST_F(AccessibleAppletTest, ReaderReadsTheOpenMenuAndChoosesAnItemByAction)
{
    test::AccessibilityStack stack(fDir.Path(), true);
    ASSERT_TRUE(stack.ok()) << stack.failure();
    OpenReportedApplet();
    ASSERT_TRUE(eventually([this] {
        bool active = false;
        with_locked(fWindow, [&] { active = fWindow->IsActive(); });
        return active;
    })) << "the applet's window is not active";
    ASSERT_EQ(accessibility::start_accessibility("Nimbolo"), B_OK);
    press_function_key(B_CONTEXT_MENU_KEY, 0);
    ASSERT_TRUE(eventually(menu_open)) << "no context menu";

    // The reader lists the items first and then presses Info by its action, so this one output
    // covers both the reading and the choice.
    std::string output = test::AccessibilityStack::Read({"menu", "Nimbolo", "Info"});
    // The applet is in its window: Deskbar Mode is a check item, clear.
    EXPECT_TRUE(has_line(output, "item check menu item | Deskbar Mode | ")) << output;
    EXPECT_TRUE(has_line(output, "item separator | ")) << output;
    EXPECT_TRUE(has_line(output, "item menu item | Info | ")) << output;
    EXPECT_TRUE(has_line(output, "item menu item | Quit | ")) << output;
    for (const std::string& line : lines_of(output)) {
        if (line.find("Deskbar Mode") != std::string::npos) {
            // The role "check menu item" does not contain "checked", so the word can be found in
            // this line only if the state is set.
            EXPECT_EQ(line.find("checked"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(has_line(output, "pressed True")) << output;
    EXPECT_TRUE(eventually([] { return !menu_open(); })) << "the menu stayed open";
    // The reader's "pressed True" tells that the action was accepted; the open window shows that
    // it reached the same command as a click would.
    EXPECT_TRUE(eventually([] { return open_window<WInfoWindow>() != nullptr; }))
        << "choosing Info by its action opened nothing";
}

TEST_F(AccessibleAppletTest, ANewTemperatureIsAnnouncedOnlyWhileTheInformationWindowIsFocused)
{
    WInfoWindow* info = OpenForReader<WInfoWindow>(kMsgInfo);
    ASSERT_NE(info, nullptr);
    // Makes sure the applet can be found before the first round, so that a silent round cannot
    // come from an applet not yet exported.
    ASSERT_EQ(test::AccessibilityStack::Read({"absent", "Nimbolo", "10"}), "present\n");

    // Listens while the applet updates (blanking the values, then the
    // report's come back); what the reader heard of the information window.
    // The report comes older each time, so that the status line under the
    // rows changes too ("Observed ..., 20 min ago").
    auto heard_during_update = [&](int round, int reportAge) {
        // The file names carry the round's number. With one shared name, the second round would
        // find the first one's file and start the update before its reader was listening.
        std::string ready = fDir.Path() + "/listening" + std::to_string(round);
        std::string stop = fDir.Path() + "/stop" + std::to_string(round);
        std::string output;
        // Read returns when the reader has ended, so it runs on a thread of its own while this one
        // drives the update. The output belongs to that thread until the join.
        std::thread reader([&] {
            output = test::AccessibilityStack::Read({"listen", "Nimbolo", ready, stop, "20"});
        });
        struct stat seen;
        // The reader makes this file once it listens. Events sent earlier would be lost, so the
        // update waits for it.
        bool listening = eventually([&] { return stat(ready.c_str(), &seen) == 0; },
                                    std::chrono::milliseconds(10000));
        if (listening) {
            fService.SetReportAge(reportAge);
            Send(kMsgUpdate);
            // Failures in here are noted with EXPECT and the lambda goes on: leaving early would
            // destroy the thread before its join, which ends the whole program.
            EXPECT_TRUE(WaitForReport(9)) << "no report after the update";
            std::string age = std::to_string(reportAge) + " min ago";
            // The age differs from round to round, 20 and then 35 minutes, so the text left from
            // the round before cannot satisfy this wait.
            EXPECT_TRUE(eventually([&] {
                std::string status;
                with_locked(info, [&] { status = info->statusText->Text(); });
                return status.find(age) != std::string::npos;
            })) << "the information window does not show the new report";
        }
        // The window shows the new texts: the reader has been told, or is
        // told within its second after this.
        if (FILE* made = fopen(stop.c_str(), "w"))
            fclose(made);
        reader.join();
        EXPECT_TRUE(listening) << "the reader did not start listening";
        std::vector<std::string> fromInfo;
        for (const std::string& line : lines_of(output)) {
            // Keeps what came from the information window; the applet's other windows may speak
            // without counting here.
            if (line.find(" in Nimbolo Info") != std::string::npos)
                fromInfo.push_back(line);
        }
        return fromInfo;
    };
    // Brings a window to the front and waits until it is active. Activation is asked for and
    // granted later, hence the polling; the result is false if it does not come in time.
    auto activate = [](BWindow* window) {
        with_locked(window, [&] { window->Activate(true); });
        return eventually([&] {
            bool active = false;
            with_locked(window, [&] { active = window->IsActive(); });
            return active;
        });
    };

    ASSERT_TRUE(activate(info)) << "the information window did not come to the front";
    // This round is the control for the second: it shows that the same update is heard when the
    // window has the focus, so silence later is due to the focus and not to a deaf reader.
    std::vector<std::string> focused = heard_during_update(1, 20);
    bool announced = false;
    for (const std::string& line : focused)
        announced = announced || line.find("text-changed:insert label 9 °C") != std::string::npos;
    EXPECT_TRUE(announced) << "the new temperature was not announced:\n"
                           << ::testing::PrintToString(focused);
    // The old words go before the new ones come, and the status line
    // (the text under the rows) tells its new text too.
    bool deleted = false, status = false;
    for (const std::string& line : focused) {
        deleted = deleted || line.find("text-changed:delete label ") != std::string::npos;
        status = status || line.find("text-changed:insert text Status ") != std::string::npos;
    }
    EXPECT_TRUE(deleted) << ::testing::PrintToString(focused);
    EXPECT_TRUE(status) << ::testing::PrintToString(focused);

    // Activating the applet's window takes the focus from the information window, which stays open
    // and is updated just the same.
    ASSERT_TRUE(activate(fWindow)) << "the applet's window did not come to the front";
    std::vector<std::string> background = heard_during_update(2, 35);
    // One line of any kind from the information window fails this, not just one about the
    // temperature.
    EXPECT_TRUE(background.empty()) << "a window in the background spoke:\n"
                                    << ::testing::PrintToString(background);
}

} // namespace
} // namespace applet
