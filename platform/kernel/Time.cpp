// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/OS.h"

#include <cerrno>
#include <ctime>

bigtime_t system_time()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Cut down to whole microseconds: 2 s and 1999 ns give 2000001.
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

status_t snooze_until(bigtime_t time)
{
    if (time < 0)
        time = 0;
    timespec until;
    until.tv_sec = time / 1000000;
    until.tv_nsec = long(time % 1000000) * 1000;
    // The deadline is on the clock system_time() reads. The error comes back as the return value,
    // not in errno, and a signal handler ends the sleep early with EINTR.
    int err = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    if (err == EINTR)
        return B_INTERRUPTED;
    return err == 0 ? B_OK : B_ERROR;
}

status_t snooze(bigtime_t microseconds)
{
    if (microseconds <= 0)
        return B_OK;
    return snooze_until(system_time() + microseconds);
}
