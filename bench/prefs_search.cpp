// SPDX-License-Identifier: GPL-3.0-or-later
// bench_prefs_search: one key of the preferences' town search, in the
// window itself on the headless display: the field's text changed, the
// towns found, their rows rebuilt and the window's next frame on the
// display. Every single letter is timed, the worst queries (most towns
// match); the table is read before the first iteration (the first key of
// a window pays that once: see bench_towns' BM_TownSearchOpen). Goal:
// under 10 ms a key.
#include <benchmark/benchmark.h>

#include <string>

#include "app/Message.h"
#include "app/Messenger.h"
#include "desktop/WPrefsPlaces.h"
#include "desktop/WPrefsWindow.h"
#include "display_bench_support.h"
#include "interface/TextControl.h"
#include "settings/WPrefs.h"

namespace
{

using display::BackendKind;
using display::DisplayServer;

// Sets the field's text as typing would and hands the window the message
// a key sends; the window is locked by the caller.
void type_into(WPrefsWindow* window, const std::string& text)
{
    window->places->searchField->SetText(text.c_str());
    BMessage typed(kMsgTownTyped);
    window->places->MessageReceived(&typed);
}

void BM_PrefsSearchLetter(benchmark::State& state)
{
    if (!bench::use_backend(state, BackendKind::Headless))
        return;
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    auto* window = new WPrefsWindow(&prefs, nullptr, new BMessenger());
    int32 id = window->DisplayId();
    window->Show();
    if (DisplayServer::Get()->WaitForPresented(id, 1, 5000000) != B_OK) {
        state.SkipWithError("no first frame");
        bench::quit(window);
        return;
    }
    // The table read, and a text other than the letter in the field, so
    // that each iteration changes what is shown.
    std::string letter(1, char('a' + state.range(0)));
    window->Lock();
    type_into(window, "zz");
    window->Unlock();
    bool other = false;
    for (auto _ : state) {
        uint64 before = 0;
        for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
            if (info.id == id)
                before = info.presented;
        }
        bigtime_t start = system_time();
        window->Lock();
        type_into(window, other ? "zz" : letter);
        window->Unlock();
        if (DisplayServer::Get()->WaitForPresented(id, before + 1, 5000000) != B_OK) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        state.SetIterationTime(double(system_time() - start) / 1e6);
        other = !other;
    }
    bench::quit(window);
}

} // namespace

BENCHMARK(BM_PrefsSearchLetter)->DenseRange(0, 25)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
