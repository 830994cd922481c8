// SPDX-License-Identifier: GPL-3.0-or-later
// The accessible objects of a window of widgets on the headless display:
// paths in and out (hostile ones too), roles, names, states, children and
// parents, extents, and the actions, values and selections.
#include <gtest/gtest.h>

#include <vector>

#include "accessibility/AccessibleTree.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/OutlineListView.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/Window.h"
#include "interface/tests/HeadlessTestSupport.h"

namespace accessibility
{
namespace
{

// Checks path parsing, text measuring and the accessible tree against small tables and one real
// window. The path and text tests call plain functions and need no display. The tree tests share a
// fixture that builds a window of widgets, shows it, and keeps it locked while the test body runs.
// Each object is a Node of window, view and item; a test passes it to the node functions and
// compares the answer with the widget itself or with numbers worked out from the fixture's layout.
TEST(AccessiblePath, ParsesOnlyWhatItMakes)
{
    struct Case {
        const char* path;
        bool ok;
        bool root;
        int32 window;
        // The view part of a path is hexadecimal, while window and item are decimal: "7_1f_3"
        // gives window 7, view 0x1f and item 3.
        uintptr_t view;
        // An item of -1 means the path names the view or window itself, not a row or tab within
        // it.
        int32 item;
    };
    const Case cases[] = {
        {"/org/a11y/atspi/accessible/root", true, true, 0, 0, -1},
        {"/org/a11y/atspi/accessible/7", true, false, 7, 0, -1},
        {"/org/a11y/atspi/accessible/7_1f", true, false, 7, 0x1f, -1},
        {"/org/a11y/atspi/accessible/7_1f_3", true, false, 7, 0x1f, 3},
        {"/org/a11y/atspi/accessible", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessibleX/7", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/rootx", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/0", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/-7", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/7_", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/7_0", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/7_1f_", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/7_1f_-1", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/7_1f_3x", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/7_1f_3_4", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/99999999999", false, false, 0, 0, -1},
        {"/org/a11y/atspi/accessible/7_1f_99999999999", false, false, 0, 0, -1},
        {"/org/a11y/atspi/null", false, false, 0, 0, -1},
    };
    for (const Case& c : cases) {
        NodeAddress address;
        bool ok = parse_node_path(c.path, &address);
        EXPECT_EQ(ok, c.ok) << c.path;
        // The address is compared only when the path was expected to parse and did. A rejected
        // path makes no promise about what is left in it.
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(address.root, c.root) << c.path;
        EXPECT_EQ(address.window, c.window) << c.path;
        EXPECT_EQ(address.view, c.view) << c.path;
        EXPECT_EQ(address.item, c.item) << c.path;
    }
    // A null path with a null result must be refused without touching either pointer.
    EXPECT_FALSE(parse_node_path(nullptr, nullptr));
}

TEST(AccessibleText, CountsCharactersNotBytes)
{
    // The literal is split because a hex escape takes every hex digit that follows: joined up, the
    // C would be read as part of \xB0. The string is five bytes and four characters, as the degree
    // sign takes two bytes.
    std::string text = "9 \xC2\xB0"
                       "C"; // "9 °C"
    EXPECT_EQ(utf8_length(text), 4);
    EXPECT_EQ(utf8_offset(text, 2), 2u);
    // Character 3 is the C. Before it lie two single bytes and the two-byte degree sign, so its
    // byte offset is 4.
    EXPECT_EQ(utf8_offset(text, 3), 4u);
    EXPECT_EQ(utf8_offset(text, 4), text.size());
    // An offset past the last character stops at the end of the string, here byte 5.
    EXPECT_EQ(utf8_offset(text, 40), text.size());
}

TEST(AccessibleText, UnitsAReaderMovesBy)
{
    const std::string forecast = "Rain. Highs in the upper 40s.\nWinds south 10 mph.";
    // Each entry is the character offset at which a displayed line starts. The wrap at 12 is only
    // on screen; the start at 30 follows the line feed at 29.
    const std::vector<int32> wrapped = {0, 12, 30}; // "Rain. Highs " | "in the ...\n" | ...
    const std::string spoken = "9 \xC2\xB0"
                               "C, light rain"; // "9 °C, light rain"
    struct Case {
        const std::string* text;
        const std::vector<int32>* starts;
        TextUnit unit;
        int32 offset;
        int32 start, end;
    };
    // With no line starts given, a line is what lies between line feeds, so offset 8 yields 0 to
    // 30. With the wrapped starts, offset 14 yields 12 to 30, while a paragraph still ignores the
    // wrap.
    const std::vector<int32> none;
    // Ranges are half open, in characters: the word at offset 2 is "Rain", 0 to 4. The text has 49
    // characters, so 49 is still a valid offset, but -1 and 50 lie outside and give the empty
    // range 0 to 0.
    const Case cases[] = {
        {&forecast, &none, TextUnit::Character, 3, 3, 4},
        {&forecast, &none, TextUnit::Character, 49, 49, 49}, // the end: nothing after it
        {&forecast, &none, TextUnit::Word, 0, 0, 4},
        {&forecast, &none, TextUnit::Word, 2, 0, 4},
        {&forecast, &none, TextUnit::Word, 4, 6, 11},   // between words: the next one
        {&forecast, &none, TextUnit::Word, 25, 25, 28}, // "40s"
        {&forecast, &none, TextUnit::Word, 49, 45, 48}, // past the last: the last one
        {&forecast, &none, TextUnit::Sentence, 2, 0, 5},
        {&forecast, &none, TextUnit::Sentence, 5, 6, 29}, // the space after a stop: the next
        {&forecast, &none, TextUnit::Sentence, 28, 6, 29},
        {&forecast, &none, TextUnit::Sentence, 31, 30, 49}, // a line feed ends one too
        {&forecast, &none, TextUnit::Line, 8, 0, 30},
        {&forecast, &none, TextUnit::Line, 29, 0, 30}, // its line feed is in it
        {&forecast, &none, TextUnit::Line, 49, 30, 49},
        {&forecast, &wrapped, TextUnit::Line, 14, 12, 30},
        {&forecast, &wrapped, TextUnit::Line, 11, 0, 12},
        {&forecast, &wrapped, TextUnit::Paragraph, 14, 0, 30},
        {&forecast, &none, TextUnit::Word, -1, 0, 0},
        {&forecast, &none, TextUnit::Line, 50, 0, 0},
        {&spoken, &none, TextUnit::Word, 2, 2, 4}, // "°C": characters, not bytes
        {&spoken, &none, TextUnit::Word, 4, 6, 11},
    };
    for (const Case& c : cases) {
        TextRange range = text_unit_at(*c.text, *c.starts, c.unit, c.offset);
        EXPECT_EQ(range.start, c.start) << int(c.unit) << " at " << c.offset;
        EXPECT_EQ(range.end, c.end) << int(c.unit) << " at " << c.offset;
    }
}

class AccessibleTreeTest : public ::testing::Test
{
protected:
    // Builds the window completely before showing it, waits for the display to settle, and only
    // then takes the lock. The lock is kept for the test body, and TearDown relies on still
    // holding it.
    void SetUp() override
    {
        test::use_headless_display();
        fWindow = new BWindow(BRect(100, 50, 399, 249), "Widgets", B_TITLED_WINDOW, 0);
        fButton = new BButton(BRect(10, 10, 90, 34), "", "Save", nullptr);
        fBox = new BCheckBox(BRect(10, 40, 150, 60), "", "Metric", nullptr);
        fSlider = new BSlider(BRect(10, 70, 200, 110), "", "Update Frequency:", nullptr, 0, 12);
        fLabel = new BStringView(BRect(10, 120, 200, 134), "", "Temperature:");
        fTabs = new BTabView(BRect(210, 10, 299, 100), "");
        fPage = new BView(BRect(0, 0, 80, 60), "First", B_FOLLOW_ALL, 0);
        fTabs->AddTab(fPage);
        fTabs->AddTab(new BView(BRect(0, 0, 80, 60), "Second", B_FOLLOW_ALL, 0));
        fList = new BOutlineListView(BRect(10, 140, 200, 170), "");
        fList->AddItem(new BStringItem("Washington"));
        // The second argument is the outline level, so Seattle and Spokane sit beneath Washington.
        // That gives row 0 something to expand, which the state test depends on.
        fList->AddItem(new BStringItem("Seattle", 1));
        fList->AddItem(new BStringItem("Spokane", 1));
        // The order here sets each widget's index among the window's children. The list comes
        // last, at index 5, and a test checks that number.
        for (BView* view :
             {static_cast<BView*>(fButton), static_cast<BView*>(fBox), static_cast<BView*>(fSlider),
              static_cast<BView*>(fLabel), static_cast<BView*>(fTabs), static_cast<BView*>(fList)})
            fWindow->AddChild(view);
        fWindow->Show();
        test::wait_idle();
        ASSERT_TRUE(fWindow->Lock());
    }
    void TearDown() override
    {
        // A list view leaves its rows to whoever made them.
        std::vector<BListItem*> rows;
        // The full list also counts rows hidden under a collapsed parent, so those are freed too.
        // The pointers are gathered first because emptying the list loses them, and deleted
        // afterwards so that the list never holds a freed row.
        for (int32 i = 0; i < fList->FullListCountItems(); i++)
            rows.push_back(fList->FullListItemAt(i));
        fList->MakeEmpty();
        for (BListItem* row : rows)
            delete row;
        fWindow->Quit();
        test::wait_idle();
    }

    // Makes the node for a view, or for one of its rows or tabs when an item is given. A null view
    // stands for the window itself.
    Node Of(BView* view, int32 item = -1) const { return Node{fWindow, view, item}; }

    BWindow* fWindow = nullptr;
    BButton* fButton = nullptr;
    BCheckBox* fBox = nullptr;
    BSlider* fSlider = nullptr;
    BStringView* fLabel = nullptr;
    BTabView* fTabs = nullptr;
    BView* fPage = nullptr;
    BOutlineListView* fList = nullptr;
};

TEST_F(AccessibleTreeTest, RolesNamesAndInterfacesOfEachKind)
{
    struct Case {
        Node node;
        uint32 role;
        const char* name;
        // Compared for equality, not as a mask to test against, so an interface too many fails
        // just as a missing one does.
        uint32 interfaces;
    };
    const Case cases[] = {
        {Of(nullptr), 23, "Widgets", 0},
        {Of(fButton), 43, "Save", kActionInterface},
        {Of(fBox), 7, "Metric", kActionInterface},
        {Of(fSlider), 51, "Update Frequency:", kValueInterface},
        {Of(fLabel), 29, "Temperature:", kTextInterface},
        {Of(fTabs), 38, "", kSelectionInterface},
        {Of(fTabs, 1), 37, "Second", kActionInterface},
        {Of(fList), 65, "", kSelectionInterface},
        {Of(fList, 2), 91, "Spokane", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node_role(c.node), c.role) << c.name;
        EXPECT_EQ(node_name(c.node), c.name);
        EXPECT_EQ(node_interfaces(c.node), c.interfaces) << c.name;
        // Every object's path finds it again.
        NodeAddress address;
        Node found;
        ASSERT_TRUE(parse_node_path(node_path(c.node).c_str(), &address)) << c.name;
        // The round trip goes from node to path text, to address, and back to a node by lookup in
        // the window. It must work for the window, for views and for items alike.
        ASSERT_TRUE(resolve_node(fWindow, address, &found)) << c.name;
        EXPECT_TRUE(found == c.node) << c.name;
    }
    // A view of the program's own naming wins over its label.
    fButton->SetAccessibleName("Store");
    EXPECT_EQ(node_name(Of(fButton)), "Store");
}

TEST_F(AccessibleTreeTest, PathsOfGoneViewsAndRowsFindNothing)
{
    NodeAddress address;
    Node found;
    // The address is taken while the row exists and looked up after it has gone. Removing index 2
    // leaves rows 0 and 1, so the old item number is out of range.
    ASSERT_TRUE(parse_node_path(node_path(Of(fList, 2)).c_str(), &address));
    delete fList->RemoveItem(int32(2)); // the row goes
    EXPECT_FALSE(resolve_node(fWindow, address, &found));
    ASSERT_TRUE(parse_node_path(node_path(Of(fButton)).c_str(), &address));
    fButton->RemoveSelf();
    delete fButton;
    fButton = nullptr;
    EXPECT_FALSE(resolve_node(fWindow, address, &found));
    // An address is only a number that may come from outside, so an arbitrary value must fail the
    // lookup like that of a deleted view.
    address.view = 0x10; // never a view of ours
    EXPECT_FALSE(resolve_node(fWindow, address, &found));
}

TEST_F(AccessibleTreeTest, TabsHoldTheShownPageAndParentsLeadBack)
{
    std::vector<Node> tabs = node_children(Of(fTabs));
    ASSERT_EQ(tabs.size(), 2u);
    // The tree differs from the view hierarchy here: the tab view's children are its tabs, and the
    // page shown hangs below its tab. The parent of fPage is therefore item 0 of fTabs, not fTabs
    // itself.
    std::vector<Node> page = node_children(tabs[0]);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_TRUE(page[0] == Of(fPage));
    EXPECT_TRUE(node_children(tabs[1]).empty()) << "a hidden page is not in the window";
    Node parent;
    ASSERT_TRUE(node_parent(Of(fPage), &parent));
    EXPECT_TRUE(parent == Of(fTabs, 0));
    ASSERT_TRUE(node_parent(Of(fTabs), &parent));
    EXPECT_TRUE(parent == Of(nullptr));
    // The window is the top of this walk, so asking for its parent fails.
    EXPECT_FALSE(node_parent(Of(nullptr), &parent));
    EXPECT_EQ(node_index_in_parent(Of(fList)), 5);
}

TEST_F(AccessibleTreeTest, StatesActionsValuesAndSelections)
{
    uint32 states[2];
    // Fetches the states afresh on each call, so it sees changes made since the last one. States
    // are bits spread over two 32-bit words: state 23 is bit 23 of word 0, and state 32 would be
    // bit 0 of word 1.
    auto has = [&](const Node& node, uint32 state) {
        node_states(node, states);
        return (states[state / 32] & (1u << (state % 32))) != 0;
    };
    constexpr uint32 kChecked = 4, kFocused = 12, kSelected = 23, kExpanded = 10;
    EXPECT_FALSE(has(Of(fBox), kChecked));
    EXPECT_TRUE(node_do_action(Of(fBox), 0));
    EXPECT_TRUE(has(Of(fBox), kChecked));
    EXPECT_FALSE(node_do_action(Of(fBox), 1)) << "one action only";

    EXPECT_TRUE(node_grab_focus(Of(fBox)));
    EXPECT_TRUE(has(Of(fBox), kFocused));

    ValueRange value;
    ASSERT_TRUE(node_value(Of(fSlider), &value));
    EXPECT_EQ(value.minimum, 0);
    EXPECT_EQ(value.maximum, 12);
    // Setting 40 on a slider that runs from 0 to 12 reports success and leaves it at 12; the call
    // does not refuse the value.
    EXPECT_TRUE(node_set_value(Of(fSlider), 40)); // kept within the limits
    EXPECT_EQ(fSlider->Value(), 12);

    EXPECT_TRUE(node_select_child(Of(fTabs), 1, true));
    EXPECT_EQ(fTabs->Selection(), 1);
    EXPECT_TRUE(has(Of(fTabs, 1), kSelected));
    // There are two tabs, so child 9 does not exist and the call reports failure.
    EXPECT_FALSE(node_select_child(Of(fTabs), 9, true));

    EXPECT_TRUE(node_select_child(Of(fList), 1, true));
    EXPECT_EQ(node_selected_children(Of(fList)), std::vector<int32>{1});
    EXPECT_TRUE(has(Of(fList, 0), kExpanded));
    // Valid rows are 0 to 2; index 3 is the first one past the end.
    EXPECT_FALSE(node_select_child(Of(fList), 3, true));
}

TEST_F(AccessibleTreeTest, ExtentsAreScreenPixelsCutToWhatIsShown)
{
    Extents window = node_extents(Of(nullptr));
    EXPECT_EQ(window.x, 100);
    EXPECT_EQ(window.y, 50);
    // Rectangles include both edges, so a size is the difference plus one: 399 - 100 + 1 = 300
    // wide and 249 - 50 + 1 = 200 high.
    EXPECT_EQ(window.width, 300);
    EXPECT_EQ(window.height, 200);
    Extents button = node_extents(Of(fButton));
    // The button's own corner (10, 10) is moved by the window's (100, 50) to give (110, 60). Its
    // width is 90 - 10 + 1 = 81 and its height 34 - 10 + 1 = 25.
    EXPECT_EQ(button.x, 110);
    EXPECT_EQ(button.y, 60);
    EXPECT_EQ(button.width, 81);
    EXPECT_EQ(button.height, 25);
    Node found;
    // Points are in screen pixels as well: (115, 65) lies five pixels inside the button's corner,
    // while (5, 5) is outside the window and finds nothing, not even the window.
    ASSERT_TRUE(node_at_point(Of(nullptr), 115, 65, &found));
    EXPECT_TRUE(found == Of(fButton));
    EXPECT_FALSE(node_at_point(Of(nullptr), 5, 5, &found));
}

} // namespace
} // namespace accessibility
