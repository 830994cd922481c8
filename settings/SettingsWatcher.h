// SPDX-License-Identifier: GPL-3.0-or-later
// Watches the settings file for changes that other programs make while the
// applet runs (nimbolo-cli settings set, another copy's save), so that the
// applet reads them in (WPrefs::Reload) instead of overwriting them later.
//
// One thread ("settings watch") waits on inotify for the file's folder and
// sends `what` to the target once the file or the attribute store beside it
// has been written, replaced or had its attributes changed; changes that
// come within a tenth of a second of each other give one message. The
// applet's own saves are seen as well: Reload finds nothing new in them.
//
// The destructor stops and joins the thread; it may be called from any
// thread but the target's while the target waits for nothing of it.
#pragma once

#include <string>

#include "app/Messenger.h"
#include "kernel/OS.h"
#include "support/SupportDefs.h"

class WSettingsWatcher
{
public:
    // `file` is the settings file's path (for a link, the file it leads to).
    WSettingsWatcher(const std::string& file, const BMessenger& target, uint32 what);
    ~WSettingsWatcher();
    WSettingsWatcher(const WSettingsWatcher&) = delete;
    WSettingsWatcher& operator=(const WSettingsWatcher&) = delete;

    // B_OK while the file is watched; an error where inotify cannot be had.
    status_t InitCheck() const { return fStatus; }

private:
    static int32 _Run(void* data);
    void _Watch();
    bool _Concerns(const char* name) const;

    std::string fLeaf;
    std::string fStoreLeaf; // the attribute store beside the file
    BMessenger fTarget;
    uint32 fWhat;
    int fInotify = -1;
    int fWake = -1; // an eventfd: written once to stop the thread
    thread_id fThread = B_ERROR;
    status_t fStatus = B_NO_INIT;
};
