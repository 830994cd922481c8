// SPDX-License-Identifier: GPL-3.0-or-later
// The text view of the forecast (wrapping, scrolling in a scroll view),
// the scroll bar's parts, and the tab view's pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interface/ControlLook.h"
#include "interface/ScrollView.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/TextView.h"
#include "interface/tests/ControlsTestSupport.h"

using namespace test;

namespace
{

// A forecast as parse_iwin leaves it: long paragraph lines.
constexpr char kForecast[] =
    "Caz006-508-509-230000-San Francisco-San Francisco Peninsula Coast-Including the city of "
    "San Francisco 330 am pst tue dec 22 2026\n\n"
    "Today: Patchy fog in the morning. Otherwise mostly sunny. Highs in the upper 50s. West "
    "winds 5 to 15 mph.\n"
    "Tonight: Mostly clear. Lows in the upper 40s.\n"
    "Wednesday: Mostly sunny. Highs around 60.\n"
    "Wednesday Night: Partly cloudy. Lows around 48.\n"
    "Thursday: Sunny. Highs in the lower 60s. Northeast winds up to 10 mph in the morning.\n"
    "Friday: Mostly cloudy with a chance of rain in the afternoon. Highs in the upper 50s.";

std::string line_text(const BTextView* view, int32 line)
{
    int32 from = view->OffsetAt(line);
    int32 to = view->OffsetAt(line + 1);
    return std::string(view->Text() + from, size_t(to - from));
}

// What the line shows: without its line feed and trailing spaces.
std::string shown(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

TEST(TextView, WrapsAtSpacesWithinItsTextRectangle)
{
    struct Case {
        const char* text;
        const char* widest; // the text rectangle is as wide as this text
        std::vector<std::string> lines;
    } cases[] = {
        {"", "Lows", {""}},
        {"Mostly clear.", "Mostly clear. Lows", {"Mostly clear."}},
        {"Mostly clear. Lows in the upper 40s.",
         "Mostly clear.",
         {"Mostly clear.", "Lows in the", "upper 40s."}},
        {"Highs\n\nLows", "Highs Lows", {"Highs", "", "Lows"}},
        {"Tonight\n", "Tonight", {"Tonight", ""}},
        // A word wider than the rectangle breaks after a hyphen, and
        // without one between characters.
        {"Caz006-508-509-230000-", "508-509-", {"Caz006-", "508-509-", "230000-"}},
        {"1234567890", "12345", {"12345", "67890"}},
        // Spaces at a break hang over the edge, they do not start a line.
        {"Clear.      Cold.", "Clear.", {"Clear.", "Cold."}},
    };
    for (const Case& c : cases) {
        float width = std::ceil(be_plain_font->StringWidth(c.widest)) + 1;
        BRect frame(0, 0, width + 5, 100);
        BTextView view(frame, "", BRect(3, 3, 3 + width - 1, 97), B_FOLLOW_NONE, B_WILL_DRAW);
        view.SetText(c.text);
        SCOPED_TRACE(c.text);
        ASSERT_EQ(view.CountLines(), int32(c.lines.size()));
        for (int32 i = 0; i < view.CountLines(); i++) {
            EXPECT_EQ(shown(line_text(&view, i)), c.lines[size_t(i)]);
            EXPECT_LE(view.StringWidth(shown(line_text(&view, i)).c_str()), width);
        }
    }
}

TEST(TextView, WrapsAForecastLosingNothingAndRewrapsWhenWider)
{
    BTextView view(BRect(0, 0, 220, 120), "", BRect(3, 3, 217, 117), B_FOLLOW_ALL, B_WILL_DRAW);
    view.MakeEditable(false);
    view.SetText(kForecast);
    EXPECT_FALSE(view.IsEditable());
    EXPECT_EQ(view.TextLength(), int32(strlen(kForecast)));
    int32 narrow = view.CountLines();
    EXPECT_GT(narrow, 15);
    std::string joined;
    for (int32 i = 0; i < narrow; i++) {
        joined += line_text(&view, i);
        EXPECT_LE(view.StringWidth(shown(line_text(&view, i)).c_str()), 215) << i;
    }
    EXPECT_EQ(joined, kForecast);
    EXPECT_EQ(view.LineAt(view.OffsetAt(5)), 5);
    EXPECT_EQ(view.TextHeight(0, narrow - 1), float(narrow) * view.LineHeight());

    view.ResizeBy(200, 0);
    view.Draw(view.Bounds()); // not attached: rewraps, draws nothing
    EXPECT_EQ(view.TextRect().right, 417);
    EXPECT_LT(view.CountLines(), narrow);
}

TEST(TextView, ScrollsInAScrollViewByBarAndKeys)
{
    use_headless_display();
    auto* window = new RecordingWindow(BRect(100, 100, 399, 299));
    BRect frame(10, 10, 280 - B_V_SCROLL_BAR_WIDTH, 190);
    BRect textRect = frame.OffsetToCopy(0, 0).InsetByCopy(3, 3);
    auto* text = new BTextView(frame, "", textRect, B_FOLLOW_ALL, B_WILL_DRAW);
    text->SetText(kForecast);
    auto* scroll = new BScrollView("", text, B_FOLLOW_ALL, B_FULL_UPDATE_ON_RESIZE, false, true,
                                   B_FANCY_BORDER);
    window->AddChild(scroll);
    window->Show();
    wait_idle();
    BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
    float max = locked(window, [&] {
        // The scroll view wraps the text view's frame: the fancy border
        // and the bar beside it.
        EXPECT_EQ(scroll->Frame(), BRect(8, 8, 282, 192));
        EXPECT_EQ(bar->Frame().Width(), B_V_SCROLL_BAR_WIDTH);
        float min, max;
        bar->GetRange(&min, &max);
        float content = text->TextHeight(0, text->CountLines() - 1) + 2 * textRect.top;
        EXPECT_EQ(max, content - (text->Bounds().Height() + 1));
        return max;
    });
    ASSERT_GT(max, 0);
    BRect top = locked(window, [&] { return in_window(text, BRect(3, 3, 200, 12)); });
    rgb_color ink = ui_color(B_DOCUMENT_TEXT_COLOR);
    EXPECT_GT(count_color(window, top, ink, 60), 10) << "the first line is not drawn";

    // The bar scrolls the text, the keys scroll it and the bar follows.
    locked(window, [&] { bar->SetValue(max / 2); });
    EXPECT_EQ(locked(window, [&] { return text->Bounds().top; }), std::round(max / 2));
    float scrolled = locked(window, [&] { return text->Bounds().top; });
    click_at(on_screen(window, text, BPoint(50, scrolled + 50)));
    press_key(B_END);
    wait_idle();
    EXPECT_EQ(locked(window, [&] { return text->Bounds().top; }), max);
    EXPECT_EQ(locked(window, [&] { return bar->Value(); }), max);
    press_key(B_PAGE_UP);
    press_key(B_UP_ARROW);
    wait_idle();
    float line = locked(window, [&] { return text->LineHeight(); });
    float page = locked(window, [&] { return text->Bounds().Height() + 1 - line; });
    EXPECT_EQ(locked(window, [&] { return bar->Value(); }), std::max(0.0f, max - page - line));
    press_key(B_HOME);
    wait_idle();
    EXPECT_EQ(locked(window, [&] { return text->Bounds().top; }), 0);

    // A shorter text shrinks the range and keeps the view within it.
    locked(window, [&] {
        bar->SetValue(max);
        text->SetText("Tonight: Mostly clear.");
        float min, newMax;
        bar->GetRange(&min, &newMax);
        EXPECT_EQ(newMax, 0);
        EXPECT_EQ(text->Bounds().top, 0);
    });
    quit(window);
}

TEST(ScrollBar, ArrowsStepTrackPagesAndThumbDrags)
{
    use_headless_display();
    auto* window = new RecordingWindow(BRect(100, 100, 299, 399));
    auto* target = new BView(BRect(0, 0, 150, 199), "target", B_FOLLOW_NONE, 0);
    auto* bar = new BScrollBar(BRect(151, 0, 151 + B_V_SCROLL_BAR_WIDTH, 199), "", target, 0, 1000,
                               B_VERTICAL);
    bar->SetSteps(10, 100);
    bar->SetProportion(0.2f);
    window->AddChild(target);
    window->AddChild(bar);
    window->Show();
    wait_idle();
    auto value = [&] { return locked(window, [&] { return bar->Value(); }); };
    BPoint origin = on_screen(window, bar, BPoint(0, 0));
    auto at = [&](float y) { return BPoint(origin.x + 7, origin.y + y); };

    bigtime_t clock = system_time();
    struct Step {
        float y; // along the bar
        float value;
    } steps[] = {
        {192, 10},  // the down arrow
        {192, 20},  //
        {150, 120}, // the track below the thumb: a page
        {5, 110},   // the up arrow
        {20, 10},   // the track above the thumb
        {5, 0},     // clamped at the start
    };
    for (const Step& step : steps) {
        clock += 1000000; // no double clicks
        click_at(at(step.y), 0, clock);
        wait_idle();
        EXPECT_EQ(value(), step.value) << step.y;
        EXPECT_EQ(locked(window, [&] { return target->Bounds().top; }), step.value);
    }
    // Dragging the thumb by the whole travel reaches the end of the range.
    inject(mouse(InputType::MouseDown, int32(at(30).x), int32(at(30).y), 1, 1));
    inject(mouse(InputType::MouseMoved, int32(at(30).x), int32(at(400).y), 0, 1));
    inject(mouse(InputType::MouseUp, int32(at(30).x), int32(at(400).y), 1, 0));
    wait_idle();
    EXPECT_EQ(value(), 1000);
    // An empty range draws no thumb and ignores the mouse.
    locked(window, [&] { bar->SetRange(0, 0); });
    EXPECT_EQ(value(), 0);
    click_at(at(192), 0, clock + 2000000);
    wait_idle();
    EXPECT_EQ(value(), 0);
    quit(window);
}

namespace
{

constexpr rgb_color kFirstPage = {230, 230, 210, 255};
constexpr rgb_color kSecondPage = {210, 230, 230, 255};

} // namespace

TEST(TabView, AddTabFitsThePagesAndSelectSwitchesThem)
{
    use_headless_display();
    auto* window = new RecordingWindow(BRect(100, 100, 399, 299));
    // As the information window builds it: grown by 1, top moved down 5.
    BRect frame = window->Bounds().InsetByCopy(-1, -1);
    frame.top += 5;
    auto* tabs = new BTabView(frame, "", B_WIDTH_FROM_WIDEST, B_FOLLOW_ALL,
                              B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                                  B_FRAME_EVENTS | B_NAVIGABLE);
    window->AddChild(tabs);
    BRect pageFrame = tabs->Bounds();
    pageFrame.bottom -= tabs->TabHeight();
    auto* first = new BView(pageFrame, "Current Conditions", B_FOLLOW_ALL, B_WILL_DRAW);
    first->SetViewColor(kFirstPage);
    tabs->AddTab(first);
    tabs->Select(0);
    auto* value = new BStringView(first->Bounds().InsetByCopy(10, 10), "", "San Francisco");
    first->AddChild(value);
    auto* second = new BView(pageFrame, "Forecast", B_FOLLOW_ALL, B_WILL_DRAW);
    second->SetViewColor(kSecondPage);
    tabs->AddTab(second);
    window->Show();
    wait_idle();

    locked(window, [&] {
        EXPECT_GT(tabs->TabHeight(), be_plain_font->Size());
        EXPECT_EQ(tabs->CountTabs(), 2);
        EXPECT_STREQ(tabs->TabAt(1)->Label(), "Forecast");
        // Both pages fill the container, the hidden one too.
        EXPECT_EQ(first->Frame(), tabs->ContainerView()->Bounds());
        EXPECT_EQ(second->Frame(), tabs->ContainerView()->Bounds());
        EXPECT_EQ(second->Window(), nullptr);
        // As wide as the widest label, both.
        BRect a = tabs->TabFrame(0);
        BRect b = tabs->TabFrame(1);
        EXPECT_EQ(a.Width(), b.Width());
        EXPECT_GE(a.Width(), tabs->StringWidth("Current Conditions"));
        EXPECT_EQ(b.left, a.right + 1);
    });
    BRect pageArea = locked(
        window, [&] { return in_window(tabs->ContainerView(), tabs->ContainerView()->Bounds()); });
    EXPECT_GT(count_color(window, pageArea, kFirstPage), 1000);
    EXPECT_EQ(count_color(window, pageArea, kSecondPage), 0);

    // A click on the second tab shows its page; the first waits detached,
    // its views still usable (the window fills them while hidden).
    BPoint tab = locked(window, [&] {
        BRect r = tabs->TabFrame(1);
        return tabs->ConvertToScreen(BPoint((r.left + r.right) / 2, r.top + 8));
    });
    click_at(tab);
    wait_idle();
    EXPECT_EQ(locked(window, [&] { return tabs->Selection(); }), 1);
    EXPECT_EQ(locked(window, [&] { return first->Window(); }), nullptr);
    EXPECT_EQ(count_color(window, pageArea, kFirstPage), 0);
    EXPECT_GT(count_color(window, pageArea, kSecondPage), 1000);
    locked(window, [&] { value->SetText("Seattle"); });

    // With the focus, Left and Right go from tab to tab.
    locked(window, [&] { tabs->MakeFocus(true); });
    press_key(B_LEFT_ARROW);
    wait_idle();
    EXPECT_EQ(locked(window, [&] { return tabs->Selection(); }), 0);
    EXPECT_STREQ(locked(window, [&] { return value->Text(); }), "Seattle");
    EXPECT_GT(count_color(window, pageArea, kFirstPage), 1000);
    press_key(B_RIGHT_ARROW);
    press_key(B_RIGHT_ARROW); // no third tab
    wait_idle();
    EXPECT_EQ(locked(window, [&] { return tabs->Selection(); }), 1);
    quit(window);
}

// Tabs as wide as the widest label while the row fits; labels too long for
// that (a translation) give each tab its own width, and the preferred width
// is the one that shows them all. A page that waited while the view grew
// fills the container once it is selected.
TEST(TabView, TabsStayWholeWhenTheirLabelsOutgrowTheRow)
{
    use_headless_display();
    struct Case {
        const char* labels[3];
        bool equal;    // all as wide as the widest
        bool fitsAsIs; // in the view as it is made (302 units)
    };
    const Case cases[] = {
        {{"Now", "Later", "Alerts"}, true, true},
        {{"Current Conditions", "Forecast", "Alerts"}, false, true},
        {{"Aktuelle Bedingungen am Ort", "Vorhersage f\xC3\xBCr morgen", "Warnungen"},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels[0]);
        auto* window = new RecordingWindow(BRect(100, 100, 399, 299));
        BRect frame = window->Bounds().InsetByCopy(-1, -1);
        auto* tabs = new BTabView(frame, "", B_WIDTH_FROM_WIDEST);
        window->AddChild(tabs);
        std::vector<BView*> pages;
        for (const char* label : c.labels) {
            pages.push_back(new BView(tabs->Bounds(), label, B_FOLLOW_ALL, B_WILL_DRAW));
            tabs->AddTab(pages.back());
        }
        window->Show();
        wait_idle();
        locked(window, [&] {
            float preferred = 0;
            tabs->GetPreferredSize(&preferred, nullptr);
            EXPECT_EQ(preferred <= tabs->Bounds().Width(), c.fitsAsIs);
            if (!c.fitsAsIs)
                window->ResizeBy(preferred - tabs->Bounds().Width(), 0);
            float widest = 0;
            for (int32 i = 0; i < 3; i++)
                widest = std::max(widest, tabs->TabFrame(i).Width());
            for (int32 i = 0; i < 3; i++) {
                BRect tab = tabs->TabFrame(i);
                EXPECT_GE(tab.Width(), tabs->StringWidth(c.labels[i])) << "tab " << i;
                EXPECT_LE(tab.right, tabs->Bounds().right - 1) << "tab " << i << " is cut";
            }
            if (c.equal)
                EXPECT_EQ(tabs->TabFrame(0).Width(), tabs->TabFrame(2).Width());
            else
                EXPECT_NE(tabs->TabFrame(0).Width(), tabs->TabFrame(2).Width());
            // Grown with the third page waiting outside: shown, it fills.
            window->ResizeBy(40, 0);
            tabs->Select(2);
            EXPECT_EQ(pages[2]->Frame(), tabs->ContainerView()->Bounds());
            return 0;
        });
        quit(window);
    }
}
