// SPDX-License-Identifier: GPL-3.0-or-later
// A clock for the update cycle that tests move by hand (WClock.h).
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "weather/WClock.h"

namespace updatetest
{

class FakeClock : public WClock
{
public:
    enum class Mode {
        Instant, // a wait moves both clocks on by its time-out at once
        Hold,    // a wait moves nothing: a pause lasts until the test moves the clock
    };

    // 2025-01-27 22:25 UTC, a little after the reports of the shared data.
    static constexpr bigtime_t kStartWall = 1738016700LL * kSecond;

    explicit FakeClock(Mode mode)
        : fMode(mode)
    {
    }

    WClockReading Now() const override
    {
        std::lock_guard lock(fMutex);
        return fNow;
    }
    void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
              bigtime_t timeout) override
    {
        {
            std::lock_guard guard(fMutex);
            fWaits.push_back(timeout);
            if (fMode == Mode::Instant) {
                fNow.boot += timeout;
                fNow.wall += timeout;
            }
        }
        if (fMode == Mode::Hold)
            (void)changed.wait_for(lock, std::chrono::milliseconds(1));
    }

    // A suspend moves the boot and the wall clock; a jump the wall clock.
    void Advance(bigtime_t boot, bigtime_t wall)
    {
        std::lock_guard lock(fMutex);
        fNow.boot += boot;
        fNow.wall += wall;
    }
    std::vector<bigtime_t> Waits() const
    {
        std::lock_guard lock(fMutex);
        return fWaits;
    }

private:
    mutable std::mutex fMutex;
    Mode fMode;
    WClockReading fNow{1000 * kSecond, kStartWall};
    std::vector<bigtime_t> fWaits;
};

} // namespace updatetest
