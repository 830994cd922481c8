// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to the kits: condition waits with a time-out in microseconds,
// where B_INFINITE_TIMEOUT (or any span too long to represent as a time
// point) waits without end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kernel/OS.h"

namespace BPrivate
{

// Spans beyond about thirty years are treated as infinite, which keeps
// now() + timeout far from overflowing the clock's representation.
constexpr bigtime_t kLongestFiniteTimeout = bigtime_t(1) << 50;

// Waits until `done` holds; false when the time-out passed first.
template <typename Predicate>
bool wait_with_timeout(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                       bigtime_t timeout, Predicate done)
{
    if (timeout >= kLongestFiniteTimeout) {
        condition.wait(lock, done);
        return true;
    }
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(timeout < 0 ? 0 : timeout);
    return condition.wait_until(lock, deadline, done);
}

// The system_time() at which a wait of `timeout` ends: B_INFINITE_TIMEOUT
// for one without end, so that a long span never overflows the sum.
inline bigtime_t deadline_after(bigtime_t timeout)
{
    if (timeout >= kLongestFiniteTimeout)
        return B_INFINITE_TIMEOUT;
    return system_time() + (timeout < 0 ? 0 : timeout);
}

// The time left until a deadline_after() deadline; B_INFINITE_TIMEOUT
// stays so.
inline bigtime_t time_left(bigtime_t deadline)
{
    return deadline == B_INFINITE_TIMEOUT ? B_INFINITE_TIMEOUT : deadline - system_time();
}

// Waits for a notification, or `left` microseconds at most (without end for
// a span too long to be a time point). The caller checks its condition.
template <typename Condition, typename Lock>
void wait_at_most(Condition& condition, Lock& lock, bigtime_t left)
{
    if (left >= kLongestFiniteTimeout)
        condition.wait(lock);
    else
        condition.wait_for(lock, std::chrono::microseconds(left < 0 ? 0 : left));
}

} // namespace BPrivate
