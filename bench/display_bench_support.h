// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the benchmarks of windows: choosing the display backend of a
// row, timing a window's first frame, and ending a window from outside its
// thread.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "interface/Window.h"
#include "kernel/OS.h"
#include "server/DisplayServer.h"

namespace bench
{

// Starts the row's backend (restarting the display server when another
// runs); false, with the row skipped, when it cannot run here.
inline bool use_backend(benchmark::State& state, display::BackendKind kind)
{
    using display::DisplayServer;
    if (kind == display::BackendKind::X11) {
        const char* name = getenv("DISPLAY");
        if (name == nullptr || name[0] == '\0') {
            state.SkipWithError("no $DISPLAY (run under Xvfb for the X11 rows)");
            return false;
        }
    }
    if (DisplayServer::Get()->Kind() != kind) {
        DisplayServer::Shutdown();
        if (DisplayServer::Start(kind) != B_OK) {
            state.SkipWithError("the display cannot be opened");
            return false;
        }
    }
    return true;
}

inline void quit(BWindow* window)
{
    if (window->Lock())
        window->Quit();
}

// Shows `window`, waits for its first frame on the display and ends it.
// The iteration's time runs from `start` to that frame; false, with the
// row skipped, when no frame came.
inline bool time_first_frame(benchmark::State& state, BWindow* window, bigtime_t start)
{
    int32 id = window->DisplayId();
    window->Show();
    if (display::DisplayServer::Get()->WaitForPresented(id, 1, 5000000) != B_OK) {
        state.SkipWithError("no frame within 5 s");
        quit(window);
        return false;
    }
    state.SetIterationTime(double(system_time() - start) / 1e6);
    quit(window);
    return true;
}

} // namespace bench
