// SPDX-License-Identifier: GPL-3.0-or-later
// A thread of our own that owns one connection to the session bus and
// serves it: it sleeps in poll() on the bus's descriptor, with the events
// and the time-out sd-bus asks for (sd_bus_get_events, sd_bus_get_timeout),
// and on an eventfd by which other threads hand it work; it runs
// sd_bus_process while that finds something to do. With nothing pending it
// sleeps without a time-out: an idle connection costs no wake-up.
//
// Threads: Start, Post, PostAfter and the destructor may be called from any thread
// (one at a time); everything that touches the bus runs on the bus thread,
// as work given to Post or in sd-bus's callbacks, which run there too.
// When the connection breaks, `lost` runs on the bus thread once and the
// bus is not served any more (Bus() is then null).
//
// A thread started by StartUnconnected runs without a connection until
// work of its own calls Connect: a user of the bus that may never need it
// neither loads libsystemd nor connects until then, and the connecting,
// too, keeps off the thread that asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "deskbar/SdBus.h"
#include "support/SupportDefs.h"

namespace deskbar
{

class BusThread
{
public:
    BusThread() = default;
    // Stops the thread and closes the connection (the bus forgets our
    // names).
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    // Opens the session bus and starts the thread, whose first work is
    // `setup`. B_OK; B_NAME_NOT_FOUND when no session bus is there (when
    // the environment names none, libsystemd is not loaded at all);
    // B_UNSUPPORTED without libsystemd; B_ERROR when the thread cannot
    // start.
    [[nodiscard]] status_t Start(std::function<void()> setup, std::function<void()> lost);
    // Starts the thread without a connection. B_OK, or B_ERROR when the
    // thread cannot start.
    [[nodiscard]] status_t StartUnconnected(std::function<void()> lost);
    // On the bus thread: opens the session bus unless it is open. B_OK, or
    // the errors of Start. After a broken connection it connects anew.
    [[nodiscard]] status_t Connect();
    // On the bus thread: opens a connection to the bus at `address` (a
    // D-Bus address, such as the accessibility bus's) instead of the
    // session bus, unless one is open. B_OK; B_UNSUPPORTED without
    // libsystemd; B_NAME_NOT_FOUND when nothing answers there.
    [[nodiscard]] status_t ConnectTo(const char* address);
    // Runs `work` on the bus thread soon; dropped once the thread ended.
    void Post(std::function<void()> work);
    // Runs `work` on the bus thread once `delay` microseconds have passed
    // (after the work posted by then); dropped once the thread ended.
    void PostAfter(bigtime_t delay, std::function<void()> work);
    // Ends the thread and waits for it; the connection stays open, for the
    // calling thread to release what it holds of the bus (slots) first.
    void Stop();

    // The library; once Start or Connect succeeded.
    const SdBus& Library() const { return *fLibrary; }
    // The connection; on the bus thread only. Null once it broke.
    sd_bus* Bus() const { return fBus; }

private:
    status_t _Open();
    status_t _StartThread(std::function<void()> first, std::function<void()> lost);
    void _Loop();
    void _Wake();
    // Runs the posted work and the delayed work that is due; false when
    // the thread is to end. *nextDue: when the next delayed work is due
    // (CLOCK_MONOTONIC microseconds; UINT64_MAX for none).
    bool _RunPosted(uint64_t* nextDue);

    struct Delayed {
        uint64_t due; // CLOCK_MONOTONIC microseconds
        std::function<void()> work;
    };

    const SdBus* fLibrary = nullptr;
    sd_bus* fBus = nullptr;
    int fWakeFd = -1;
    std::function<void()> fLost;
    std::thread fThread;

    std::mutex fLock;
    std::vector<std::function<void()>> fPosted; // under fLock
    std::vector<Delayed> fDelayed;              // under fLock
    bool fQuitting = false;                     // under fLock
};

// Whether the environment names a session bus the way sd_bus_open_user
// looks for it (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus): a
// look without loading anything.
bool session_bus_named();

} // namespace deskbar
