// SPDX-License-Identifier: GPL-3.0-or-later
// Outline and plain lists on the headless display: the collapsed tree of
// regions, states and stations, latches and keys, disabled headings, the
// one selection, scrolling a row into view, walks over every item.
#include <gtest/gtest.h>

#include <atomic>

#include <memory>

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/OutlineListView.h"
#include "interface/ScrollView.h"
#include "interface/tests/ControlsTestSupport.h"

using namespace test;

namespace
{

constexpr uint32 kSelected = four_cc("lsel");
constexpr uint32 kInvoked = four_cc("linv");

// Headings are disabled, as in the preferences window.
struct Row {
    const char* name;
    uint32 level;
};
constexpr Row kTree[] = {
    {"United States", 0},                                             // 0
    {"Alabama", 1},       {"Birmingham Intl", 2}, {"Mobile Rgnl", 2}, // 1-3
    {"Alaska", 1},        {"Anchorage Intl", 2},  {"Barrow", 2},      // 4-6
    {"Canada", 0},                                                    // 7
    {"Alberta", 1},       {"Calgary Intl", 2},                        // 8-9
    {"Oceania", 0},                                                   // 10
};

class OutlineListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        use_headless_display();
        fWindow = new RecordingWindow(BRect(100, 100, 399, 339));
        fList = new BOutlineListView(BRect(10, 10, 200, 200), "", B_SINGLE_SELECTION_LIST,
                                     B_FOLLOW_ALL);
        fList->SetSelectionMessage(new BMessage(kSelected));
        fList->SetInvocationMessage(new BMessage(kInvoked));
        for (const Row& row : kTree)
            Add(row.name, row.level);
        fScroll = new BScrollView("", fList, B_FOLLOW_ALL, 0, false, true);
        fWindow->AddChild(fScroll);
    }
    void TearDown() override
    {
        quit(fWindow);
        fItems.clear(); // after the window: the list never looks at them
    }

    BStringItem* Add(const char* name, uint32 level)
    {
        auto* item = new BStringItem(name, level, false);
        fItems.emplace_back(item);
        if (level < 2)
            item->SetEnabled(false);
        fList->AddItem(item);
        return item;
    }
    void Show()
    {
        fWindow->Show();
        wait_idle();
    }
    BListItem* Item(int32 fullIndex) { return fItems[size_t(fullIndex)].get(); }
    // The screen point of a row: x from the row's left, at its middle.
    BPoint RowPoint(int32 row, float x)
    {
        return locked(fWindow, [&] {
            BRect frame = fList->ItemFrame(row);
            return fList->ConvertToScreen(BPoint(frame.left + x, (frame.top + frame.bottom) / 2));
        });
    }
    int32 Rows()
    {
        return locked(fWindow, [&] { return fList->CountItems(); });
    }
    int32 Selection()
    {
        return locked(fWindow, [&] { return fList->FullListCurrentSelection(); });
    }

    RecordingWindow* fWindow = nullptr;
    BOutlineListView* fList = nullptr;
    BScrollView* fScroll = nullptr;
    std::vector<std::unique_ptr<BStringItem>> fItems;
};

} // namespace

TEST_F(OutlineListTest, ShowsTheTreeCollapsed)
{
    Show();
    locked(fWindow, [&] {
        EXPECT_EQ(fList->FullListCountItems(), int32(std::size(kTree)));
        ASSERT_EQ(fList->CountItems(), 3); // the regions
        EXPECT_EQ(fList->ItemAt(1), Item(7));
        EXPECT_EQ(fList->IndexOf(Item(10)), 2);
        EXPECT_EQ(fList->IndexOf(Item(2)), -1); // hidden
        EXPECT_EQ(fList->FullListIndexOf(Item(9)), 9);
        EXPECT_EQ(fList->Superitem(Item(9)), Item(8));
        EXPECT_EQ(fList->Superitem(Item(8)), Item(7));
        EXPECT_EQ(fList->Superitem(Item(7)), nullptr);
        EXPECT_TRUE(Item(0)->HasSubitems());
        EXPECT_FALSE(Item(10)->HasSubitems());
        EXPECT_EQ(fList->CountItemsUnder(Item(0), true), 2);
        EXPECT_EQ(fList->CountItemsUnder(Item(0), false), 6);
        EXPECT_EQ(fList->ItemUnderAt(Item(0), true, 1), Item(4));
    });
    // Latches are drawn for the regions with states, not for Oceania.
    rgb_color latch = BPrivate::look::dark_shadow();
    BRect first =
        locked(fWindow, [&] { return in_window(fList, fList->LatchRect(fList->ItemFrame(0), 0)); });
    BRect last =
        locked(fWindow, [&] { return in_window(fList, fList->LatchRect(fList->ItemFrame(2), 0)); });
    EXPECT_GT(count_color(fWindow, first, latch), 6);
    EXPECT_EQ(count_color(fWindow, last, latch), 0);
}

TEST_F(OutlineListTest, LatchesExpandAndCollapse)
{
    Show();
    click_at(RowPoint(0, 5)); // the latch of "United States"
    wait_idle();
    ASSERT_EQ(Rows(), 5);
    EXPECT_EQ(locked(fWindow, [&] { return fList->ItemAt(1); }), Item(1));
    EXPECT_EQ(locked(fWindow, [&] { return fList->ItemAt(2); }), Item(4));
    // A latch one level down; then collapsing the region hides both
    // levels, and opening it again shows Alabama still open.
    click_at(RowPoint(1, 12 + 5));
    wait_idle();
    ASSERT_EQ(Rows(), 7);
    EXPECT_EQ(locked(fWindow, [&] { return fList->ItemAt(2); }), Item(2));
    click_at(RowPoint(0, 5), 0, system_time() + 10000000);
    wait_idle();
    EXPECT_EQ(Rows(), 3);
    locked(fWindow, [&] { fList->Expand(Item(0)); });
    EXPECT_EQ(Rows(), 7);
    // A double-click on a heading toggles it too.
    bigtime_t clock = system_time() + 20000000;
    click_at(RowPoint(1, 60), 0, clock);
    click_at(RowPoint(1, 60), 0, clock + 100000);
    wait_idle();
    EXPECT_EQ(Rows(), 5);
    // A click beside the latch of a disabled heading selects nothing.
    EXPECT_EQ(Selection(), -1);
    EXPECT_TRUE(fWindow->Messages(kSelected).empty());
}

TEST_F(OutlineListTest, RefusesToSelectADisabledItemAndKeepsOneSelection)
{
    Show();
    locked(fWindow, [&] {
        fList->Expand(Item(0));
        fList->Expand(Item(1));
        fList->Select(0); // a disabled heading
        EXPECT_EQ(fList->CurrentSelection(), -1);
        fList->Select(fList->IndexOf(Item(2)));
        fList->Select(fList->IndexOf(Item(3)));
        EXPECT_EQ(fList->CurrentSelection(0), fList->IndexOf(Item(3)));
        EXPECT_EQ(fList->CurrentSelection(1), -1);
        EXPECT_FALSE(Item(2)->IsSelected());
        // Even asked to extend, a single-selection list keeps one.
        fList->Select(fList->IndexOf(Item(2)), true);
        EXPECT_EQ(fList->FullListCurrentSelection(0), 2);
        EXPECT_EQ(fList->FullListCurrentSelection(1), -1);
    });
    wait_idle();
    auto reports = fWindow->Messages(kSelected);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.back().indexes, std::vector<int32>{2});
    EXPECT_EQ(reports.back().source, static_cast<void*>(fList));

    // A click on a disabled row leaves the selection where it was; a click
    // on a station moves it there.
    click_at(RowPoint(1, 60));
    wait_idle();
    EXPECT_EQ(Selection(), 2);
    click_at(RowPoint(3, 60));
    wait_idle();
    EXPECT_EQ(Selection(), 3);
    // The selected row is highlighted.
    BRect row = locked(fWindow, [&] { return in_window(fList, fList->ItemFrame(3)); });
    EXPECT_GT(count_color(fWindow, row, BPrivate::look::selection()), 200);
    // Collapsing its state hides it and takes the selection away.
    locked(fWindow, [&] { fList->Collapse(Item(1)); });
    EXPECT_EQ(Selection(), -1);
}

TEST_F(OutlineListTest, TheHighlightSpansTheRowWithTheLatchOnTop)
{
    Show();
    // A station two levels down, and a state that can be chosen itself.
    locked(fWindow, [&] {
        fList->Expand(Item(7));
        fList->Expand(Item(8));
        Item(8)->SetEnabled(true);
        fList->Select(fList->IndexOf(Item(9)));
        fList->MakeFocus(true);
    });
    wait_idle();
    rgb_color selection = BPrivate::look::selection();
    auto indent = [&](int32 fullIndex) {
        return locked(fWindow, [&] {
            int32 row = fList->IndexOf(Item(fullIndex));
            BRect frame = fList->ItemFrame(row);
            BRect latch = fList->LatchRect(frame, int32(Item(fullIndex)->OutlineLevel()));
            // Inside the focus frame: from the row's left to its latch.
            return in_window(fList,
                             BRect(frame.left + 1, frame.top + 1, latch.right, frame.bottom - 1));
        });
    };
    auto pixels = [](BRect rect) { return int32((rect.Width() + 1) * (rect.Height() + 1)); };
    BRect station = indent(9);
    EXPECT_EQ(count_color(fWindow, station, selection), pixels(station));
    BRect row = locked(fWindow,
                       [&] { return in_window(fList, fList->ItemFrame(fList->IndexOf(Item(9)))); });
    // The focus frame goes round the whole row, the indent included.
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, int32(row.left), int32(row.top + row.Height() / 2)),
                         BPrivate::look::focus()));

    locked(fWindow, [&] { fList->Select(fList->IndexOf(Item(8))); });
    wait_idle();
    BRect state = indent(8);
    BRect latch = locked(fWindow, [&] {
        return in_window(fList, fList->LatchRect(fList->ItemFrame(fList->IndexOf(Item(8))), 1));
    });
    int32 arrow = count_color(fWindow, latch, BPrivate::look::dark_shadow());
    EXPECT_GT(arrow, 6) << "the latch is painted over";
    EXPECT_EQ(count_color(fWindow, state, selection) + arrow, pixels(state));
    // The station's row is plain again, its indent included.
    EXPECT_EQ(count_color(fWindow, station, selection), 0);
}

TEST_F(OutlineListTest, TheKeyboardWalksExpandsAndCollapses)
{
    Show();
    locked(fWindow, [&] { fList->MakeFocus(true); });
    struct Step {
        uint8 key;
        int32 rows;      // shown afterwards
        int32 keyboard;  // the keyboard row's full-list index
        int32 selection; // full-list index, -1 for none
    } steps[] = {
        {B_DOWN_ARROW, 3, 0, -1},  // onto "United States", disabled: no selection
        {B_RIGHT_ARROW, 5, 0, -1}, // expands it
        {B_DOWN_ARROW, 5, 1, -1},  // Alabama
        {B_RIGHT_ARROW, 7, 1, -1}, // expands Alabama
        {B_RIGHT_ARROW, 7, 2, 2},  // into it: the first station, selected
        {B_DOWN_ARROW, 7, 3, 3},   // the next station
        {B_DOWN_ARROW, 7, 4, 3},   // Alaska: the selection stays
        {B_UP_ARROW, 7, 3, 3},     //
        {B_LEFT_ARROW, 7, 1, 3},   // to its state
        {B_LEFT_ARROW, 5, 1, -1},  // collapses it, hiding the selection
        {B_SPACE, 7, 1, -1},       // Space toggles
        {B_HOME, 7, 2, 2},         // the first row that can be selected
        {B_END, 7, 3, 3},          // the last one
    };
    for (const Step& step : steps) {
        press_key(step.key);
        wait_idle();
        SCOPED_TRACE(testing::Message() << "key " << int(step.key));
        EXPECT_EQ(Rows(), step.rows);
        EXPECT_EQ(locked(fWindow,
                         [&] {
                             return fList->FullListIndexOf(fList->ItemAt(
                                 fList->CurrentSelection() >= 0 ? fList->CurrentSelection() : -1));
                         }),
                  step.selection);
        BRect keyboardRow = locked(fWindow, [&] {
            int32 row = fList->IndexOf(Item(step.keyboard));
            return in_window(fList, fList->ItemFrame(row));
        });
        // The keyboard row wears the blue focus frame.
        EXPECT_GT(count_color(fWindow, keyboardRow, BPrivate::look::focus()), 100);
    }
    // The list's focus shows on the scroll view's border as well.
    BRect border = locked(fWindow, [&] { return in_window(fScroll, fScroll->Bounds()); });
    EXPECT_GT(count_color(fWindow, border, BPrivate::look::focus()), 400);
}

// Page Up and Down, Home and End take the selection along: they stop on
// the nearest row that can be selected, never on a heading.
TEST_F(OutlineListTest, PageKeysHomeAndEndMoveTheSelectionWithTheFocus)
{
    // Under Oceania, for the test: Texas (11) with 40 stations (12 to 51),
    // Utah (52) with 10 (53 to 62); every heading open.
    locked(fWindow, [&] {
        Add("Texas", 1);
        for (int i = 0; i < 40; i++)
            Add(("Texas " + std::to_string(i)).c_str(), 2);
        Add("Utah", 1);
        for (int i = 0; i < 10; i++)
            Add(("Utah " + std::to_string(i)).c_str(), 2);
        for (int32 i = 0; i < fList->FullListCountItems(); i++)
            fList->Expand(fList->FullListItemAt(i));
    });
    Show();
    locked(fWindow, [&] { fList->MakeFocus(true); });
    // Every row is shown: rows and full-list indexes agree.
    ASSERT_EQ(Rows(), 63);
    int32 page = locked(fWindow, [&] {
        return int32((fList->Bounds().Height() + 1) / (fList->ItemAt(0)->Height() + 1)) - 1;
    });
    ASSERT_GE(page, 10);
    ASSERT_LE(page, 39);
    struct Step {
        int32 from; // the row selected first, -1 to go on from the last step
        uint8 key;
        int32 selection;
    } const steps[] = {
        {-1, B_HOME, 2},              // over two headings: Birmingham Intl
        {-1, B_PAGE_UP, 2},           // nothing above it can be selected
        {-1, B_PAGE_DOWN, 2 + page},  // a page on, among Texas' stations
        {11 + page, B_PAGE_UP, 9},    // a page back lands on Texas: Calgary Intl
        {52 - page, B_PAGE_DOWN, 53}, // a page on lands on Utah: its first station
        {-1, B_END, 62},              //
        {-1, B_PAGE_DOWN, 62},        //
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << int(step.key) << " from " << step.from);
        if (step.from >= 0)
            locked(fWindow, [&] { fList->Select(step.from); });
        press_key(step.key);
        wait_idle();
        EXPECT_EQ(Selection(), step.selection);
        EXPECT_EQ(locked(fWindow, [&] { return fList->KeyboardIndex(); }), step.selection)
            << "the selection goes with the focus";
    }
}

// Typing jumps to the best match, searching collapsed items too, and opens
// the way to it; Backspace and a pause of a second start anew.
TEST_F(OutlineListTest, TypingJumpsToTheBestMatchAndOpensItsHeadings)
{
    // Read on the window's thread, moved on by the test's.
    std::atomic<bigtime_t> now{1000000000};
    locked(fWindow, [&] {
        Add("Europe", 0);        // 11
        Add("Switzerland", 1);   // 12
        Add("Gen\xC3\xA8ve", 2); // 13 Genève
        Add("Z\xC3\xBCrich", 2); // 14 Zürich
        Add("Basel", 2);         // 15
        fList->SetTypeAheadClock([&now] { return now.load(); });
    });
    Show();
    locked(fWindow, [&] { fList->MakeFocus(true); });
    auto type = [&](const char* text) {
        // One key per character, UTF-8 sequences whole.
        for (const char* p = text; *p != '\0';) {
            size_t length = (static_cast<unsigned char>(*p) >= 0xC0) ? 2 : 1;
            std::string bytes(p, length);
            key(bytes.c_str(), uint32(static_cast<unsigned char>(bytes[0])));
            p += length;
            // The window takes the key at the time it is given: the clock
            // moves on only once the key is handled.
            wait_idle();
            now += 200000;
        }
    };
    struct Case {
        const char* typed;
        bool pauseBefore;
        int32 keyboard;  // full-list index of the keyboard row
        int32 selection; // full-list index
    } const cases[] = {
        {"zurich", false, 14, 14},    // accents ignored; collapsed rows searched
        {"GEN", true, 13, 13},        // case ignored
        {"\xC3\x89V", false, 13, 13}, // "ÉV": now "genev", still Genève
        {"x", false, 13, 13},         // a miss: nothing moves
        {"bas", false, 13, 13},       // still one text ("genevxbas"): a miss
        {"bas", true, 15, 15},        // after a pause: Basel
        {"\x08mob", false, 3, 3},     // Backspace starts anew: Mobile Rgnl
        {"alask", true, 4, 3},        // a heading: opened, the selection stays
        {"cal", true, 9, 9},          // Calgary Intl, under Canada and Alberta
        {"rgnl", true, 3, 3},         // a word of "Mobile Rgnl"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.pauseBefore)
            now += kTypeAheadPause;
        type(c.typed);
        EXPECT_EQ(
            locked(fWindow,
                   [&] { return fList->FullListIndexOf(fList->ItemAt(fList->KeyboardIndex())); }),
            c.keyboard);
        EXPECT_EQ(Selection(), c.selection);
        // The match's headings are open and its row is in view.
        locked(fWindow, [&] {
            BListItem* item = Item(c.keyboard);
            for (BListItem* up = fList->Superitem(item); up != nullptr; up = fList->Superitem(up))
                EXPECT_TRUE(up->IsExpanded());
            if (item->HasSubitems()) {
                EXPECT_TRUE(item->IsExpanded());
            }
            BRect frame = fList->ItemFrame(fList->IndexOf(item));
            EXPECT_TRUE(fList->Bounds().Contains(frame)) << "in view";
        });
    }
    // Space belongs to a text being typed, else it toggles the row.
    now += kTypeAheadPause;
    type("mobile r");
    EXPECT_EQ(Selection(), 3);
    EXPECT_EQ(locked(fWindow, [&] { return fList->TypeAheadText(); }), "mobile r");
}

TEST_F(OutlineListTest, ScrollsTheSelectedRowIntoView)
{
    // Sixty stations under one state, selected and scrolled to before the
    // window is shown, as the preferences window does.
    BStringItem* wanted = nullptr;
    locked(fWindow, [&] {
        BStringItem* state = Add("Texas", 1);
        state->SetEnabled(false);
        for (int i = 0; i < 60; i++) {
            std::string name = "Station " + std::to_string(i);
            BStringItem* item = Add(name.c_str(), 2);
            if (i == 47)
                wanted = item;
        }
        // Texas is under Oceania here, the last region.
        fList->Expand(Item(10));
        fList->Expand(state);
        fList->Select(fList->IndexOf(wanted));
        fList->ScrollToSelection();
    });
    Show();
    locked(fWindow, [&] {
        BRect frame = fList->ItemFrame(fList->CurrentSelection());
        BRect bounds = fList->Bounds();
        EXPECT_GT(bounds.top, 0);
        EXPECT_TRUE(bounds.Contains(frame)) << bounds.top << " " << frame.top;
        EXPECT_EQ(frame.bottom, bounds.bottom); // the least scrolling
        BScrollBar* bar = fScroll->ScrollBar(B_VERTICAL);
        EXPECT_EQ(bar->Value(), bounds.top);
        float min, max;
        bar->GetRange(&min, &max);
        EXPECT_EQ(max, fList->ItemFrame(fList->CountItems() - 1).bottom - bounds.Height());
    });
    BRect row = locked(
        fWindow, [&] { return in_window(fList, fList->ItemFrame(fList->CurrentSelection())); });
    EXPECT_GT(count_color(fWindow, row, BPrivate::look::selection()), 200);

    // Back to the top and down again with the bar's arrow and the wheel.
    locked(fWindow, [&] {
        fList->ScrollTo(0, 0);
        EXPECT_EQ(fScroll->ScrollBar(B_VERTICAL)->Value(), 0);
        fList->ScrollToSelection();
        EXPECT_TRUE(fList->Bounds().Contains(fList->ItemFrame(fList->CurrentSelection())));
    });
    float before = locked(fWindow, [&] { return fList->Bounds().top; });
    BPoint up = locked(fWindow, [&] {
        BScrollBar* bar = fScroll->ScrollBar(B_VERTICAL);
        return bar->ConvertToScreen(BPoint(7, 7));
    });
    click_at(up);
    wait_idle();
    float step = locked(fWindow, [&] { return fList->ItemFrame(0).Height() + 1; });
    EXPECT_EQ(locked(fWindow, [&] { return fList->Bounds().top; }), before - step);
    // The wheel over the list's visible middle (its first rows are far
    // above, out of sight).
    BPoint over = locked(fWindow, [&] {
        BRect bounds = fList->Bounds();
        return fList->ConvertToScreen(BPoint(60, (bounds.top + bounds.bottom) / 2));
    });
    InputEvent wheel = mouse(InputType::MouseWheel, int32(over.x), int32(over.y), 0, 0);
    wheel.wheelY = 1;
    inject(wheel);
    wait_idle();
    EXPECT_EQ(locked(fWindow, [&] { return fList->Bounds().top; }), before + 2 * step);
}

TEST_F(OutlineListTest, DoForEachWalksEveryItemShownOrNot)
{
    Show();
    // The preferences window deletes its items this way before the window
    // goes: the list must not look at them afterwards.
    std::vector<std::unique_ptr<BStringItem>> items = std::move(fItems);
    static int32 visited;
    visited = 0;
    locked(fWindow, [&] {
        fList->DoForEach([](BListItem* item) {
            visited++;
            delete item;
            return false;
        });
    });
    EXPECT_EQ(visited, int32(std::size(kTree)));
    for (auto& item : items)
        (void)item.release();
    quit(fWindow);
    wait_idle();
    fWindow = new RecordingWindow(BRect(100, 100, 199, 199)); // for TearDown
}

TEST_F(OutlineListTest, RemovingAnItemTakesItsSubitems)
{
    Show();
    locked(fWindow, [&] {
        fList->Expand(Item(0));
        fList->Expand(Item(4));
        fList->Select(fList->IndexOf(Item(5)));
        EXPECT_TRUE(fList->RemoveItem(Item(4))); // Alaska and its stations
        EXPECT_EQ(fList->FullListCountItems(), int32(std::size(kTree)) - 3);
        EXPECT_EQ(fList->CurrentSelection(), -1);
        EXPECT_FALSE(Item(5)->IsSelected());
        EXPECT_EQ(fList->CountItems(), 4); // US, Alabama, Canada, Oceania
        // Adding under a superitem puts it after its last subitem.
        auto* extra = new BStringItem("Huntsville Intl");
        fItems.emplace_back(extra);
        EXPECT_TRUE(fList->AddUnder(extra, Item(1)));
        EXPECT_EQ(fList->FullListIndexOf(extra), 4);
        EXPECT_EQ(extra->OutlineLevel(), 2u);
        EXPECT_EQ(fList->Superitem(extra), Item(1));
    });
}

TEST(ListView, EnterAndADoubleClickInvokeWithTheSelectedIndex)
{
    use_headless_display();
    auto* window = new RecordingWindow(BRect(100, 100, 299, 299));
    auto* list = new BListView(BRect(0, 0, 199, 199), "");
    list->SetInvocationMessage(new BMessage(kInvoked));
    std::vector<std::unique_ptr<BStringItem>> items;
    for (const char* name : {"Metric", "Imperial", "Nautical"}) {
        items.emplace_back(new BStringItem(name));
        list->AddItem(items.back().get());
    }
    window->AddChild(list);
    window->Show();
    wait_idle();
    BPoint second = locked(window, [&] {
        BRect frame = list->ItemFrame(1);
        return list->ConvertToScreen(BPoint(20, (frame.top + frame.bottom) / 2));
    });
    bigtime_t clock = system_time();
    click_at(second, 0, clock);
    click_at(second, 0, clock + 100000);
    wait_idle();
    auto invoked = window->Messages(kInvoked);
    ASSERT_EQ(invoked.size(), 1u);
    EXPECT_EQ(invoked[0].indexes, std::vector<int32>{1});
    EXPECT_TRUE(locked(window, [&] { return list->IsFocus(); }));
    press_key(B_DOWN_ARROW);
    press_key(B_ENTER);
    wait_idle();
    invoked = window->Messages(kInvoked);
    ASSERT_EQ(invoked.size(), 2u);
    EXPECT_EQ(invoked[1].indexes, std::vector<int32>{2});
    quit(window);
}
