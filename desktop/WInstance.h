// SPDX-License-Identifier: GPL-3.0-or-later
// One applet per settings directory. The first nimbolo started on a
// settings directory holds a lock named after that directory and serves a
// socket beside it (in the user's runtime directory, HostSocket.h); a
// second one finds the lock taken, asks the first to bring its windows
// forward, and ends, instead of a second copy working on the same file.
//
// Claim takes the lock or hands over; Serve answers the requests on a
// thread of its own, posting kMsgBringForward to the view; the destructor
// (or Release) stops serving and gives the lock back.
//
// Threads: Claim, Serve and Release on one thread (main's); the serving
// thread only posts to the messenger.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "app/Messenger.h"
#include "deskbar/HostSocket.h"
#include "desktop/WDefs.h"
#include "support/SupportDefs.h"

enum class InstanceClaim {
    First,      // this process has the settings directory
    HandedOver, // another one has it and brought its windows forward
    NoAnswer,   // another one has it but did not answer within the wait
    Failed,     // no lock could be made (no runtime directory): run alone
};

class WInstance
{
public:
    WInstance();
    ~WInstance();
    WInstance(const WInstance&) = delete;
    WInstance& operator=(const WInstance&) = delete;

    // Takes the settings directory's lock, or asks its holder to come
    // forward. A holder that is still starting (or ending) is given up to
    // `wait` microseconds to answer or to let go.
    [[nodiscard]] InstanceClaim Claim(bigtime_t wait = 5000000);
    // Answers "forward" (and "ping") from later starts, posting
    // kMsgBringForward to `target`. After a First claim only.
    [[nodiscard]] status_t Serve(const BMessenger& target);
    // Stops serving and gives the lock back; idempotent.
    void Release();

    // The name of the current settings directory's lock and socket: a hash
    // of its path. For tests.
    static std::string KeyOfSettingsDirectory();

private:
    status_t _Paths();

    std::string fSocketPath;
    std::string fLockPath;
    int fLock = -1;
    deskbar::HostListener fListener;
    std::thread fServer;
};
