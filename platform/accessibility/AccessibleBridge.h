// SPDX-License-Identifier: GPL-3.0-or-later
// The AT-SPI2 bridge: the program's windows, as objects that assistive
// technology (a screen reader such as Orca, a magnifier) reads and works
// on the desktop's accessibility bus.
//
// Cost only when used: where no accessibility bus runs (no socket of
// at-spi-bus-launcher in the runtime directory, no AT_SPI_BUS_ADDRESS)
// nothing is loaded at all. Else start_accessibility() gives the work to a
// thread of the bridge, which asks the session bus whether accessibility is on
// (org.a11y.Status IsEnabled or ScreenReaderEnabled of org.a11y.Bus) and
// follows the answer as it changes. Only while it is on does a second
// thread connect to the accessibility bus (org.a11y.Bus GetAddress),
// export the objects, embed the application in the registry and tell the
// widget kit to report its changes (interface/AccessibleHooks.h).
//
// Threads: start_accessibility and stop_accessibility belong to the main
// thread (once each). Requests from the bus are served on the bridge's
// thread, which reads a window's views with the window locked (waiting a
// bounded time for the lock); the windows only hand it copies of what
// changed and never wait for it.
#pragma once

#include "support/SupportDefs.h"

namespace accessibility
{

// `applicationName` is what readers call the program. B_OK, or B_ERROR when
// the bridge's thread cannot start.
[[nodiscard]] status_t start_accessibility(const char* applicationName);
// Closes the connections and ends the threads; the windows report nothing
// any more.
void stop_accessibility();

} // namespace accessibility
