// SPDX-License-Identifier: GPL-3.0-or-later
// The places as a screen reader works them, on the distribution's AT-SPI2
// stack: in the preferences, the list of places selected and reordered, a
// town typed into the search field (an editable entry), found, selected and
// added, with the events a reader follows; in the information window, the
// menu of places read as a combo box and a place chosen in it.
#include "desktop/tests/AccessibleTestSupport.h"

#include "desktop/WInfoWindow.h"
#include "desktop/WPrefsPlaces.h"
#include "desktop/WPrefsWindow.h"
#include "interface/ListItem.h"
#include "interface/MenuField.h"
#include "interface/TextControl.h"
#include "settings/WPlaces.h"

namespace applet
{
namespace
{

class AccessiblePlacesTest : public AccessibleAppletTest
{
protected:
    // Seattle (shown) and Denver, both served by the test's service.
    WPrefs* TwoPlaces() { return MakePrefsWithPlaces({saved_place("Denver", "KDEN", "COZ040")}); }

    static bool Activate(BWindow* window)
    {
        with_locked(window, [&] { window->Activate(true); });
        return eventually([&] {
            bool active = false;
            with_locked(window, [&] { active = window->IsActive(); });
            return active;
        });
    }
};

TEST_F(AccessiblePlacesTest, ReaderReordersThePlacesFindsATownByTypingAndAddsIt)
{
    WPrefsWindow* prefs = OpenForReader<WPrefsWindow>(kMsgPreferences, TwoPlaces());
    ASSERT_NE(prefs, nullptr);
    // What the field tells is told in the window being used.
    ASSERT_TRUE(Activate(prefs)) << "the preferences did not come to the front";

    std::string output = test::AccessibilityStack::Read(
        {"places", "Nimbolo", "honolulu", "Honolulu, Hawaii, United States of America"});
    // The rows as the list shows them; the second chosen by Selection and
    // moved up by the button's action.
    EXPECT_TRUE(has_line(output, "places Seattle-Tacoma Intl (KSEA), shown / Denver (KDEN)"))
        << output;
    EXPECT_TRUE(has_line(output, "selected True")) << output;
    EXPECT_TRUE(has_line(output, "chosen Denver (KDEN)")) << output;
    EXPECT_TRUE(has_line(output, "pressed Move Up True")) << output;
    EXPECT_TRUE(has_line(output, "places Denver (KDEN) / Seattle-Tacoma Intl (KSEA), shown"))
        << output;
    EXPECT_TRUE(has_line(output, "event object:selection-changed list")) << output;
    EXPECT_TRUE(has_line(output, "event object:state-changed:selected list item Denver (KDEN) 1"))
        << output;
    // The search field: an entry called by its label, focused, typed into
    // by EditableText; its text, caret and characters as they are now.
    EXPECT_TRUE(has_line(output, "focused True")) << output;
    bool entry = false;
    for (const std::string& line : lines_of(output)) {
        if (line.rfind("entry Find a town: | ", 0) != 0)
            continue;
        entry = true;
        for (const char* state : {"editable", "focusable", "focused", "single line", "enabled"})
            EXPECT_NE(line.find(state), std::string::npos) << state << " not in " << line;
        EXPECT_EQ(line.find("multi line"), std::string::npos) << line;
    }
    EXPECT_TRUE(entry) << "no entry named by its label in\n" << output;
    EXPECT_TRUE(has_line(output, "typed True")) << output;
    EXPECT_TRUE(has_line(output, "text honolulu caret 8")) << output;
    EXPECT_TRUE(has_line(output, "last character inside")) << output;
    EXPECT_TRUE(has_line(output, "event object:state-changed:focused entry Find a town: 1"))
        << output;
    EXPECT_TRUE(has_line(output, "event object:text-changed:insert entry Find a town: 0"))
        << output;
    EXPECT_TRUE(has_line(output, "event object:text-caret-moved entry Find a town: 8")) << output;
    // The towns found came as the reader heard; one chosen by Selection
    // and added by the button's action. The list names it then.
    EXPECT_TRUE(has_line(output,
                         "event object:children-changed:add list Please Select your Location: 0 "
                         "child Honolulu, Hawaii, United States of America"))
        << output;
    EXPECT_TRUE(has_line(output, "chose True")) << output;
    EXPECT_TRUE(has_line(output, "event object:state-changed:selected list item Honolulu, Hawaii, "
                                 "United States of America 1"))
        << output;
    EXPECT_TRUE(has_line(output, "pressed Add True")) << output;
    EXPECT_TRUE(has_line(
        output, "places Denver (KDEN) / Seattle-Tacoma Intl (KSEA), shown / Honolulu (PHNL)"))
        << output;
    EXPECT_TRUE(has_line(output, "event object:children-changed:add list Places: 2 child Honolulu (PHNL)"))
        << output;
    // Adding emptied the search, as the reader is told.
    EXPECT_TRUE(has_line(output, "event object:text-changed:delete entry Find a town: 0"))
        << output;

    // The window's own list, as edited.
    std::vector<std::string> codes;
    ASSERT_TRUE(with_locked(prefs, [&] {
        for (const WSavedPlace& place : prefs->places->List().places)
            codes.emplace_back(place.code);
    }));
    EXPECT_EQ(codes, (std::vector<std::string>{"KDEN", "KSEA", "PHNL"}));
    post_to(prefs, B_CANCEL);
    EXPECT_TRUE(eventually([] { return open_window<WPrefsWindow>() == nullptr; }));
}

// Offsets and lengths are characters, "ü" one as "a" is.
TEST_F(AccessiblePlacesTest, ReaderEditsTheSearchFieldByCharacters)
{
    WPrefsWindow* prefs = OpenForReader<WPrefsWindow>(kMsgPreferences);
    ASSERT_NE(prefs, nullptr);
    ASSERT_TRUE(Activate(prefs)) << "the preferences did not come to the front";

    std::string output = test::AccessibilityStack::Read({"edits", "Nimbolo"});
    for (const char* line : {"text ab caret 2", "text aüb caret 2", "text aü caret 2"})
        EXPECT_TRUE(has_line(output, line)) << line << " not in\n" << output;
    EXPECT_FALSE(has_line(output, "edited False")) << output;
    // What came and went where, as the reader keeps its copy: the rest of
    // an insertion past its length is left out.
    const char* told[] = {
        "event object:text-changed:insert entry Find a town: 0",
        "event object:text-changed:insert entry Find a town: 1",
        "event object:text-changed:delete entry Find a town: 2",
        "event object:text-caret-moved entry Find a town: 2",
    };
    for (const char* line : told)
        EXPECT_TRUE(has_line(output, line)) << line << " not in\n" << output;
    std::string text;
    ASSERT_TRUE(with_locked(prefs, [&] { text = prefs->places->searchField->Text(); }));
    EXPECT_EQ(text, "aü");
    post_to(prefs, B_CANCEL);
    EXPECT_TRUE(eventually([] { return open_window<WPrefsWindow>() == nullptr; }));
}

TEST_F(AccessiblePlacesTest, TheInformationWindowsPlacesAreAComboBoxNamedByItsLabel)
{
    WInfoWindow* info = OpenForReader<WInfoWindow>(kMsgInfo, TwoPlaces());
    ASSERT_NE(info, nullptr);

    std::string output = test::AccessibilityStack::Read({"combo", "Nimbolo", "Denver"});
    // Named by its label, described by the place shown, opened by its
    // action; the place chosen in its menu is shown then.
    EXPECT_TRUE(has_line(output, "combo Place: | Seattle-Tacoma Intl | ")) << output;
    EXPECT_TRUE(has_line(output, "action press")) << output;
    EXPECT_TRUE(has_line(output, "opened True")) << output;
    EXPECT_TRUE(has_line(output, "item radio menu item | Denver | ")) << output;
    EXPECT_TRUE(has_line(output, "pressed True")) << output;
    EXPECT_TRUE(has_line(output, "now Denver")) << output;
    EXPECT_TRUE(
        has_line(output, "event object:property-change:accessible-description combo box Place: 0"))
        << "the new choice was not told\n"
        << output;
    EXPECT_TRUE(eventually([this] {
        WSemHolder hold(fView->Prefs()->sem);
        return std::string(fView->Prefs()->opLocCode) == "KDEN";
    })) << "choosing Denver did not show it";
}

} // namespace
} // namespace applet
