// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/WClock.h"

#include <chrono>
#include <ctime>

namespace
{

bigtime_t read_clock(clockid_t id)
{
    timespec now;
    clock_gettime(id, &now);
    // Rounds down to whole microseconds: 2 s and 1999 ns give 2000001.
    return bigtime_t(now.tv_sec) * kSecond + now.tv_nsec / 1000;
}

class SystemClock : public WClock
{
public:
    WClockReading Now() const override
    {
        return {read_clock(CLOCK_BOOTTIME), read_clock(CLOCK_REALTIME)};
    }
    void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
              bigtime_t timeout) override
    {
        // With nothing left to wait, returns at once and never releases the lock.
        if (timeout > 0)
            (void)changed.wait_for(lock, std::chrono::microseconds(timeout));
    }
};

} // namespace

std::shared_ptr<WClock> system_clock()
{
    // Built once, on the first call, even when threads race to it.
    static const std::shared_ptr<WClock> clock = std::make_shared<SystemClock>();
    return clock;
}

bool interval_passed(const WClockReading& since, const WClockReading& now, bigtime_t interval)
{
    // Reaching the interval exactly counts: for 5 s, boot 3 s on and wall 5 s on is true.
    return now.boot - since.boot >= interval || now.wall - since.wall >= interval;
}
