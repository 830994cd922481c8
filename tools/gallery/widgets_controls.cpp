// SPDX-License-Identifier: GPL-3.0-or-later
// The gallery's page of controls: buttons, check boxes, a slider, string
// views, an outline list of places in a scroll view, a tab view with a
// word-wrapped forecast, as the applet's two windows use them.
//
//   nimbolo-gallery --page controls
#include <cstdio>

#include "GalleryPages.h"
#include "app/Message.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/OutlineListView.h"
#include "interface/ScrollView.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/TextView.h"
#include "interface/Window.h"

namespace
{

// Builds a sample window from fixed data, with settings-style controls on the left and tabbed
// weather information on the right. The constructor first attaches a background view, then two
// helpers fill it column by column; _AddRows lays out the same label and value pairs both inside a
// tab and below the tabs. The window keeps the list items and frees them itself, while the views
// go to their parents. A static GalleryPage at the end makes the window available by name.
constexpr char kForecast[] =
    "Cazo06-508-509-230000-San Francisco-San Francisco Peninsula Coast-Including the city of "
    "San Francisco 330 am pst tue dec 22 2026\n\n"
    "Today: Patchy fog in the morning. Otherwise mostly sunny. Highs in the upper 50s. West "
    "winds 5 to 15 mph.\n"
    "Tonight: Mostly clear. Lows in the upper 40s.\n"
    "Wednesday: Mostly sunny. Highs around 60.\n"
    "Wednesday Night: Partly cloudy. Lows around 48.\n"
    "Thursday: Sunny. Highs in the lower 60s. Northeast winds up to 10 mph in the morning.\n"
    "Friday: Mostly cloudy with a chance of rain in the afternoon.";

// Rows are listed in outline order: an item belongs under the nearest earlier row of a lower
// level, so moving a row can change its parent.
struct Place {
    const char* name;
    uint32 level;
};

// A corner of the station list: regions and states are headings.
constexpr Place kPlaces[] = {
    {"United States", 0},
    {"Alabama", 1},
    {"Birmingham Intl", 2},
    {"Mobile Rgnl", 2},
    {"California", 1},
    {"Monterey Peninsula", 2},
    {"San Francisco Intl", 2},
    {"San Jose Intl", 2},
    {"Santa Barbara Muni", 2},
    {"Washington", 1},
    {"Seattle-Tacoma Intl", 2},
    {"Canada", 0},
    {"Alberta", 1},
    {"Calgary Intl", 2},
    {"Europe", 0},
    {"Germany", 1},
    {"Berlin-Tegel", 2},
    {"Oceania", 0},
};

class ControlsWindow : public BWindow
{
public:
    ControlsWindow()
        : BWindow(BRect(60, 40, 659, 459), "Nimbolo Widgets", B_TITLED_WINDOW,
                  B_NOT_ZOOMABLE | B_NOT_RESIZABLE | B_QUIT_ON_WINDOW_CLOSE)
    {
        auto* background = new BView(Bounds(), "background", B_FOLLOW_ALL, B_WILL_DRAW);
        background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        // Attached before the columns are filled, so controls added to it join the window at once.
        AddChild(background);
        _AddLeftColumn(background);
        _AddRightColumn(background);
    }

    ~ControlsWindow() override
    {
        // A list view does not delete its items, so they are freed here.
        for (BListItem* item : fItems)
            delete item;
    }

private:
    void _AddLeftColumn(BView* parent)
    {
        // Thirteen positions stand for 0 to 60 minutes, 5 minutes a step, so the value 3 set below
        // is 15 minutes. Five hash marks fall on 0, 3, 6, 9 and 12.
        auto* slider = new BSlider(BRect(10, 10, 280, 10), "", "Update Frequency:", nullptr, 0, 12,
                                   B_BLOCK_THUMB, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
        slider->SetHashMarks(B_HASH_MARKS_BOTTOM);
        slider->SetHashMarkCount(5);
        slider->SetKeyIncrementValue(1);
        slider->SetLimitLabels("0 minutes (never)", "60 minutes");
        slider->SetValue(3);
        parent->AddChild(slider);

        // Read back from the attached slider, because the rectangle passed in has top and bottom
        // both at 10 and tells nothing of its real height.
        float top = slider->Frame().bottom + 10;
        parent->AddChild(
            new BStringView(BRect(10, top, 280, top + 13), "", "Please Select your Location:"));

        // Leaves room on the right for the scroll bar, which the scroll view puts beside its
        // target.
        auto* list = new BOutlineListView(BRect(10, top + 19, 280 - B_V_SCROLL_BAR_WIDTH, 296), "",
                                          B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
        BStringItem* chosen = nullptr;
        for (const Place& place : kPlaces) {
            // The last argument starts the item collapsed, so its children stay hidden until it is
            // expanded.
            auto* item = new BStringItem(place.name, place.level, false);
            fItems.push_back(item);
            list->AddItem(item);
            // Levels 0 and 1 are headings, disabled so that they are not offered as a choice.
            if (place.level < 2)
                item->SetEnabled(false);
            // The name must match a row of kPlaces, since chosen is used below without a null
            // test.
            if (std::string(place.name) == "San Francisco Intl")
                chosen = item;
        }
        // Opens California, then United States, so that the chosen station becomes a visible row.
        for (BListItem* super = list->Superitem(chosen); super != nullptr;
             super = list->Superitem(super)) {
            list->Expand(super);
        }
        list->Expand(list->FullListItemAt(0));
        // IndexOf counts visible rows only, so this must follow the expansion. Alabama stays
        // closed, which puts San Francisco Intl at index 4, although it is number 6 in the full
        // list.
        list->Select(list->IndexOf(chosen));
        parent->AddChild(new BScrollView("", list, B_FOLLOW_ALL, B_FULL_UPDATE_ON_RESIZE, false,
                                         true, B_FANCY_BORDER));
        // Scrolls once the list sits in its scroll view, whose bar can then follow.
        list->ScrollToSelection();
        list->MakeFocus(true);

        auto* metric = new BCheckBox(BRect(10, 310, 280, 322), "", "Metric", nullptr);
        metric->SetValue(B_CONTROL_ON);
        parent->AddChild(metric);
        parent->AddChild(new BCheckBox(BRect(10, 332, 280, 344), "", "Detailed Forecast", nullptr));
        auto* disabled = new BCheckBox(BRect(10, 354, 280, 366), "", "Disabled", nullptr);
        disabled->SetValue(B_CONTROL_ON);
        disabled->SetEnabled(false);
        parent->AddChild(disabled);

        parent->AddChild(
            new BButton(BRect(10, 386, 84, 409), "", "Cancel", new BMessage(B_CANCEL)));
        auto* off = new BButton(BRect(93, 386, 167, 409), "", "Disabled", nullptr);
        off->SetEnabled(false);
        parent->AddChild(off);
        auto* save = new BButton(BRect(206, 386, 280, 409), "", "Save", new BMessage(uint32(0)));
        parent->AddChild(save);
        // Comes after AddChild because the default button is a property of the window.
        save->MakeDefault(true);
    }

    void _AddRightColumn(BView* parent)
    {
        BRect frame(300, 10, 589, 300);
        auto* tabs = new BTabView(frame, "", B_WIDTH_FROM_WIDEST);
        parent->AddChild(tabs);

        BRect pageFrame = tabs->Bounds();
        // The tab strip takes its height from the view, so the pages get what is left.
        pageFrame.bottom -= tabs->TabHeight();
        auto* conditions = new BView(pageFrame, "Current Conditions", B_FOLLOW_ALL, B_WILL_DRAW);
        conditions->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        // No separate tab object is passed, so the view's name serves as the tab's label.
        tabs->AddTab(conditions);
        _AddRows(conditions, 10);

        auto* forecast = new BView(pageFrame, "Forecast", B_FOLLOW_ALL, B_WILL_DRAW);
        forecast->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        tabs->AddTab(forecast);
        BRect textFrame = forecast->Bounds().InsetByCopy(10, 10);
        textFrame.right -= B_V_SCROLL_BAR_WIDTH;
        // The text rectangle is in the text view's own coordinates: the frame is moved to the
        // origin, then inset, so text starts at (3, 3) wherever the view lies.
        BRect textRect = textFrame.OffsetToCopy(0, 0).InsetByCopy(3, 3);
        auto* text = new BTextView(textFrame, "", textRect, B_FOLLOW_ALL, B_WILL_DRAW);
        text->SetText(kForecast);
        text->MakeEditable(false);
        forecast->AddChild(new BScrollView("", text, B_FOLLOW_ALL, B_FULL_UPDATE_ON_RESIZE, false,
                                           true, B_FANCY_BORDER));
        // Tabs count from 0, so the window opens on the forecast.
        tabs->Select(1);

        // The first tab's rows, also shown outside it.
        auto* rows = new BView(BRect(300, 310, 589, 409), "rows", B_FOLLOW_NONE, B_WILL_DRAW);
        rows->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        parent->AddChild(rows);
        _AddRows(rows, 0);
    }

    static void _AddRows(BView* page, float inset)
    {
        // The degree literal is split before "C" because C is a hex digit and would otherwise be
        // read as part of the escape.
        static const char* const kRows[][2] = {
            {"Location:", "San Francisco Intl"},
            {"METAR Time:", "4:56 am"},
            {"Temperature:", "11\xc2\xb0"
                             "C"},
            {"Sky:", "Partly cloudy"},
            {"Wind:", "West at 13 km/h"},
        };
        BRect r = page->Bounds().InsetByCopy(inset, inset);
        // One row is the font size plus 1: at 12 points the bottom is top + 13.
        r.bottom = r.top + be_plain_font->Size() + 1;
        // The widest label sets the column, so a longer one added to kRows must be measured here
        // instead.
        float labelWidth = page->StringWidth("Temperature:");
        for (const auto& row : kRows) {
            BRect label = r;
            // Right-aligns the label: if the column is 70 wide and the label 30, it starts 40 in.
            // Values start 5 pixels past the column.
            label.left = r.left + labelWidth - page->StringWidth(row[0]);
            page->AddChild(new BStringView(label, "", row[0], B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
            BRect value = r;
            value.left = r.left + labelWidth + 5;
            page->AddChild(new BStringView(value, "", row[1], B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
            r.OffsetBy(0, 20);
        }
    }

    // Owns the list's items, headings included.
    std::vector<BListItem*> fItems;
};

// Registering only stores the function; the window is built when the page is asked for. The lambda
// captures nothing, so it converts to the plain function pointer, and the cast gives it the return
// type that pointer needs.
GalleryPage gControls("controls", [] { return static_cast<BWindow*>(new ControlsWindow); });

} // namespace
