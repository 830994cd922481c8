// SPDX-License-Identifier: GPL-3.0-or-later
// bench_widgets: the station list in an outline list, as the preferences
// window shows it.
//   bench_widgets                     headless rows; X11 rows too when $DISPLAY is set
//
// Fill and first frame: 2,600 items (regions, their sections, the stations
// under them; headings disabled, all collapsed but the chosen station's
// region and section) added to a list in a scroll view, the chosen row
// selected and scrolled to, the window shown, until its first frame is on
// the display. Goal: < 20 ms.
//
// Page scroll: the whole tree expanded, the list scrolled down by one page
// and redrawn (the rows drawn, the scroll bar following, the pixels handed
// over), on the caller's thread holding the window's lock. Goal: < 2 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "display_bench_support.h"
#include "interface/OutlineListView.h"
#include "interface/ScrollView.h"
#include "interface/Window.h"
#include "server/DisplayServer.h"

namespace
{

using bench::quit;
using bench::time_first_frame;
using bench::use_backend;
using display::BackendKind;
using display::DisplayServer;

constexpr int32 kRegions = 9;
constexpr int32 kSections = 160;
constexpr int32 kItems = 2600;

struct Entry {
    std::string name;
    uint32 level;
};

// Regions, sections spread over them, stations spread over the sections:
// kItems entries in all, in the order of the station list.
std::vector<Entry> station_tree()
{
    std::vector<Entry> entries;
    int32 stations = kItems - kRegions - kSections;
    int32 section = 0;
    int32 station = 0;
    for (int32 region = 0; region < kRegions; region++) {
        entries.push_back({"Region " + std::to_string(region), 0});
        int32 sectionEnd = kSections * (region + 1) / kRegions;
        for (; section < sectionEnd; section++) {
            entries.push_back({"Section " + std::to_string(section), 1});
            int32 stationEnd = stations * (section + 1) / kSections;
            for (; station < stationEnd; station++)
                entries.push_back({"Station " + std::to_string(station) + " Intl Airport", 2});
        }
    }
    return entries;
}

const std::vector<Entry>& tree()
{
    static const std::vector<Entry> entries = station_tree();
    return entries;
}

// The preferences window's list: its place and its scroll view.
class ListWindow : public BWindow
{
public:
    ListWindow()
        : BWindow(BRect(200, 200, 500, 600), "Nimbolo Preferences", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
    {
        auto* background = new BView(Bounds(), "", B_FOLLOW_ALL, B_WILL_DRAW);
        background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        AddChild(background);
        fList = new BOutlineListView(BRect(10, 90, 290 - B_V_SCROLL_BAR_WIDTH, 330), "",
                                     B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
        background->AddChild(new BScrollView("", fList, B_FOLLOW_ALL, B_FULL_UPDATE_ON_RESIZE,
                                             false, true, B_FANCY_BORDER));
        fList->MakeFocus(true);
    }
    ~ListWindow() override = default;

    // As the preferences window fills it: collapsed items, headings
    // disabled, the chosen one's superitems expanded and the row selected.
    void Fill(int32 chosen)
    {
        fItems.reserve(tree().size());
        for (const Entry& entry : tree()) {
            fItems.push_back(std::make_unique<BStringItem>(entry.name.c_str(), entry.level, false));
            BStringItem* item = fItems.back().get();
            fList->AddItem(item);
            if (entry.level < 2)
                item->SetEnabled(false);
        }
        BListItem* item = fItems[size_t(chosen)].get();
        std::vector<BListItem*> supers;
        for (BListItem* super = fList->Superitem(item); super != nullptr;
             super = fList->Superitem(super))
            supers.push_back(super);
        for (auto at = supers.rbegin(); at != supers.rend(); ++at)
            fList->Expand(*at);
        fList->Select(fList->IndexOf(item));
        fList->ScrollToSelection();
    }

    BOutlineListView* List() const { return fList; }

private:
    BOutlineListView* fList;
    // Declared after nothing that draws them: the window's views are gone
    // (with the window) before the members are destroyed.
    std::vector<std::unique_ptr<BStringItem>> fItems;
};

// A station near the end of the list, so that the first frame is scrolled.
int32 chosen_station()
{
    return int32(tree().size()) - 40;
}

void BM_StationListFillAndFirstFrame(benchmark::State& state, BackendKind kind)
{
    if (!use_backend(state, kind))
        return;
    tree();
    for (auto _ : state) {
        bigtime_t start = system_time();
        auto* window = new ListWindow;
        window->Fill(chosen_station());
        if (!time_first_frame(state, window, start))
            return;
    }
    state.counters["items"] = double(tree().size());
}

void BM_StationListScrollPage(benchmark::State& state, BackendKind kind)
{
    if (!use_backend(state, kind))
        return;
    auto* window = new ListWindow;
    window->Fill(chosen_station());
    BOutlineListView* list = window->List();
    for (int32 i = 0; i < list->FullListCountItems(); i++)
        list->Expand(list->FullListItemAt(i));
    window->Show();
    DisplayServer::Get()->WaitForIdle(5000000);
    window->Lock();
    float page = list->Bounds().Height() + 1;
    float end = list->ItemFrame(list->CountItems() - 1).bottom - list->Bounds().Height();
    list->ScrollTo(0, 0);
    window->UpdateIfNeeded();
    for (auto _ : state) {
        float top = list->Bounds().top + page;
        list->ScrollTo(0, top > end ? 0 : top);
        window->UpdateIfNeeded();
    }
    state.counters["rows"] = double(list->CountItems());
    state.counters["page_rows"] = double(page) / (list->ItemFrame(0).Height() + 1);
    window->Unlock();
    quit(window);
}

} // namespace

BENCHMARK_CAPTURE(BM_StationListFillAndFirstFrame, headless, BackendKind::Headless)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StationListScrollPage, headless, BackendKind::Headless)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StationListFillAndFirstFrame, x11, BackendKind::X11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StationListScrollPage, x11, BackendKind::X11)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
