// SPDX-License-Identifier: GPL-3.0-or-later
// The signals a session ends a program with (SIGTERM at logout, SIGHUP when
// its terminal goes, SIGINT from Control-C) turned into the program's own
// Quit: B_QUIT_REQUESTED to be_app, so that the windows close, the
// settings are written and the tray icon and bus names are given back.
//
// quit_on_signals installs the handlers once per process (later calls do
// nothing) and starts a thread ("quit signals") that posts the request; the
// handler itself only wakes that thread. A second signal while the first is
// being handled ends the program at once, as the signal would have without
// us, so that a program that cannot quit is still ended.
#pragma once

#include "support/SupportDefs.h"

[[nodiscard]] status_t quit_on_signals();

// True once one of those signals has arrived: windows then close without
// asking the user anything (nobody is there to answer).
bool quitting_on_signal();
