// SPDX-License-Identifier: GPL-3.0-or-later
// bench_interface: first frame, full redraw and idle CPU of a window.
//   bench_interface                       headless rows; X11 rows too when $DISPLAY is set
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "app/Message.h"
#include "app/MessageRunner.h"
#include "display_bench_support.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/DisplayServer.h"

namespace
{

using bench::quit;
using bench::time_first_frame;
using bench::use_backend;
using display::BackendKind;
using display::DisplayServer;

constexpr uint32 kTick = four_cc("tick"); // redraw the view
constexpr uint32 kTock = four_cc("tock"); // only counted

// The information window's first page: ten label and value rows in the
// plain font on the panel colour, 400 × 234.
class InfoLikeView : public BView
{
public:
    InfoLikeView()
        : BView(BRect(0, 0, 399, 233), "info", B_FOLLOW_ALL, B_WILL_DRAW)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        SetLowColor(ViewColor());
    }
    void Draw(BRect) override
    {
        static const char* const kRows[10][2] = {
            {"Location:", "Zurich-Kloten, Switzerland"},
            {"METAR Time:", "Tue Dec 22  1:50 pm"},
            {"Temperature:", "4\xc2\xb0 C"},
            {"Dew:", "1\xc2\xb0 C"},
            {"Sky:", "Mostly Cloudy"},
            {"Conditions:", "Light Rain"},
            {"Wind:", "WSW at 15 km/h"},
            {"Visibility:", "10 km"},
            {"Pressure:", "1013 hPa"},
            {"Humidity:", "81%"},
        };
        float labelWidth = StringWidth("Temperature:");
        SetHighColor(0, 0, 0);
        for (int32 i = 0; i < 10; i++) {
            float y = 30 + 20 * float(i);
            DrawString(kRows[i][0], BPoint(10 + labelWidth - StringWidth(kRows[i][0]), y));
            DrawString(kRows[i][1], BPoint(15 + labelWidth, y));
        }
        SetHighColor(tint_color(ViewColor(), B_DARKEN_2_TINT));
        StrokeRect(Bounds().InsetByCopy(4, 4));
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kTick || message->what == kTock) {
            fTicks++;
            if (message->what == kTick)
                Invalidate();
            return;
        }
        BView::MessageReceived(message);
    }
    int32 fTicks = 0;
};

BWindow* make_window(InfoLikeView** view)
{
    auto* window = new BWindow(BRect(200, 200, 599, 433), "Nimbolo Info", B_TITLED_WINDOW,
                               B_NOT_ZOOMABLE | B_NOT_RESIZABLE);
    *view = new InfoLikeView;
    window->AddChild(*view);
    return window;
}

// The window shown and drawn, for the benchmarks that measure after that.
struct ShownWindow {
    BWindow* window;
    InfoLikeView* view;

    ShownWindow()
        : window(make_window(&view))
    {
        window->Show();
        DisplayServer::Get()->WaitForIdle(5000000);
    }
    ~ShownWindow() { quit(window); }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;
};

void BM_ShowToFirstFrame(benchmark::State& state, BackendKind kind)
{
    if (!use_backend(state, kind))
        return;
    for (auto _ : state) {
        InfoLikeView* view;
        BWindow* window = make_window(&view);
        if (!time_first_frame(state, window, system_time()))
            return;
    }
}

// The drawing of every view and the hand-over to the display, on the
// caller's thread while it holds the window's lock.
void BM_FullRedraw(benchmark::State& state, BackendKind kind)
{
    if (!use_backend(state, kind))
        return;
    ShownWindow shown;
    shown.window->Lock();
    for (auto _ : state) {
        shown.view->Invalidate();
        shown.window->UpdateIfNeeded();
    }
    shown.window->Unlock();
}

// An invalidation posted from outside until the frame is shown: the
// message, the window's thread, the drawing and the display server.
void BM_RedrawRoundTrip(benchmark::State& state, BackendKind kind)
{
    if (!use_backend(state, kind))
        return;
    ShownWindow shown;
    int32 id = shown.window->DisplayId();
    uint64 frames = 0;
    for (auto& info : DisplayServer::Get()->Windows()) {
        if (info.id == id)
            frames = info.presented;
    }
    BMessenger messenger(shown.view);
    for (auto _ : state) {
        messenger.SendMessage(kTick);
        frames++;
        if (DisplayServer::Get()->WaitForPresented(id, frames, 5000000) != B_OK) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
    }
}

double cpu_seconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A shown window whose view a 1 Hz runner redraws (or only reaches), for
// 10 s: the CPU the whole process spent, as a share of the wall time.
void BM_IdleCpu(benchmark::State& state, BackendKind kind, bool redraw)
{
    if (!use_backend(state, kind))
        return;
    ShownWindow shown;
    for (auto _ : state) {
        BMessageRunner runner(BMessenger(shown.view), BMessage(redraw ? kTick : kTock), 1000000);
        double cpuBefore = cpu_seconds();
        bigtime_t start = system_time();
        snooze(10000000);
        double wall = double(system_time() - start) / 1e6;
        double cpu = cpu_seconds() - cpuBefore;
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
    }
    shown.window->Lock();
    state.counters["ticks"] = shown.view->fTicks;
    shown.window->Unlock();
}

} // namespace

BENCHMARK_CAPTURE(BM_ShowToFirstFrame, headless, BackendKind::Headless)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRedraw, headless, BackendKind::Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RedrawRoundTrip, headless, BackendKind::Headless)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IdleCpu, headless_redraw, BackendKind::Headless, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleCpu, headless_tick, BackendKind::Headless, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ShowToFirstFrame, x11, BackendKind::X11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRedraw, x11, BackendKind::X11)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RedrawRoundTrip, x11, BackendKind::X11)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IdleCpu, x11_redraw, BackendKind::X11, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleCpu, x11_tick, BackendKind::X11, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
