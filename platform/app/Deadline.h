// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to the app kit: condition waits with a time-out in microseconds,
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

} // namespace BPrivate
