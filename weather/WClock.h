// SPDX-License-Identifier: GPL-3.0-or-later
// The clocks the update cycle reads and the waiting it does between two
// attempts, behind one interface so that tests can run the schedule on a
// clock of their own.
//
// Two readings are taken: a boot clock that goes on counting while the
// machine is suspended, and the wall clock. A pause or a timer is over
// when either says so: after a resume the boot clock has moved on, after
// the wall clock jumps forward the wall clock has; a wall clock that jumps
// back cannot hold a pause up, since the boot clock still counts.
//
// Threads: a clock is shared by the view's thread and the update thread;
// every operation may be called from any thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/SupportDefs.h"

struct WClockReading {
    bigtime_t boot; // microseconds since boot, suspended time included
    bigtime_t wall; // microseconds since 1970-01-01 UTC
};

class WClock
{
public:
    virtual ~WClock() = default;
    virtual WClockReading Now() const = 0;
    // Waits on `changed` (with `lock` held, as condition_variable::wait_for
    // does) for at most `timeout` microseconds, or less when woken. The
    // caller checks its own condition again afterwards.
    virtual void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                      bigtime_t timeout) = 0;
};

// The machine's clocks: CLOCK_BOOTTIME and CLOCK_REALTIME; Wait runs on
// the monotonic clock, which stands still while the machine sleeps, so a
// wait of at most a few seconds ends that long after a resume.
std::shared_ptr<WClock> system_clock();

constexpr bigtime_t kSecond = 1000000;
constexpr bigtime_t kMinuteTime = 60 * kSecond;

// The longest single wait of a pause: after a resume or a jump of the wall
// clock, a pause that is over ends at most this long after.
constexpr bigtime_t kPauseSlice = 5 * kSecond;

// True when `interval` has passed since `since` on either clock.
bool interval_passed(const WClockReading& since, const WClockReading& now, bigtime_t interval);
