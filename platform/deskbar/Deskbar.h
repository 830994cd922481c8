// SPDX-License-Identifier: GPL-3.0-or-later
// The Deskbar: the desktop's system tray, holding small views (items) made
// by programs.
//
// A tray cannot load code, so each item lives in a host process: AddItem
// starts the program file with the host argument (kDeskbarHostArgument);
// the program's main hands that to run_deskbar_host_if_asked, which calls
// the program's exported `extern "C" BView* instantiate_deskbar_item()` and
// docks the view into the tray (a small frameless stand-in window while no
// tray runs; it docks when one appears). The host answers RemoveItem and
// HasItem by the view's name over its socket (deskbar/HostSocket.h) and
// ends once its item is removed.
//
// Any thread may call these; each call is one short exchange with a host.
#pragma once

#include "storage/StorageDefs.h"
#include "support/SupportDefs.h"

class BView;

constexpr char kDeskbarHostArgument[] = "--deskbar-host";

class BDeskbar
{
public:
    BDeskbar() = default;

    // Starts the program file as an item host and waits (at most 10 s)
    // until its view is in the tray. B_OK; B_BAD_VALUE for no file;
    // B_ENTRY_NOT_FOUND when it cannot be started; B_NAME_NOT_FOUND when
    // it exports no instantiate_deskbar_item or that gives no view;
    // B_NAME_IN_USE when an item of the view's name is there already;
    // B_TIMED_OUT; B_ERROR when the host ended without saying why. The id
    // is not used by this tray (0).
    status_t AddItem(entry_ref* addon, int32* id = nullptr);
    // Removes the item (its host deletes the view and ends). B_OK, or
    // B_NAME_NOT_FOUND when there is none of that name.
    status_t RemoveItem(const char* name);
    bool HasItem(const char* name) const;
};

// For the program's main: when the arguments ask for the host role, runs
// the host to its end, stores its exit status and returns true; otherwise
// returns false at once.
bool run_deskbar_host_if_asked(int argc, char** argv, int* exitStatus);

// The host's entry points, for tests that make their own view. Runs the
// host (a BApplication, the tray window, the socket) until the item is
// removed; `readyFd` (or -1) receives the status of starting as one int32.
int run_deskbar_host(BView* (*instantiate)(), int readyFd);
