// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Locker.h"

#include <chrono>

// Builds a recursive lock from an owner and a depth, both changed only under fMutex, which is held
// for the bookkeeping and not while a caller owns the lock. Waiters sleep on fFree until the depth
// is 0.
BLocker::BLocker(const char* name)
    : fName(name != nullptr ? name : "some BLocker")
{
}

bool BLocker::Lock()
{
    return LockWithTimeout(INT64_MAX) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(fMutex);
    // The owner must be recognised before waiting, since a thread waiting for its own depth to
    // drop would block itself.
    if (fOwner.load(std::memory_order_relaxed) == self) {
        fCount++;
        return B_OK;
    }
    auto isFree = [&] { return fCount == 0; };
    if (timeout == INT64_MAX) {
        fFree.wait(lock, isFree);
    } else if (!fFree.wait_for(lock, std::chrono::microseconds(timeout < 0 ? 0 : timeout),
                               isFree)) {
        return B_TIMED_OUT;
    }
    fOwner.store(self, std::memory_order_relaxed);
    fCount = 1;
    return B_OK;
}

void BLocker::Unlock()
{
    std::lock_guard lock(fMutex);
    // Unlocking a lock one does not hold is a no-op, not a corruption.
    if (fOwner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return;
    if (--fCount == 0) {
        fOwner.store(std::thread::id(), std::memory_order_relaxed);
        fFree.notify_one();
    }
}

bool BLocker::IsLocked() const
{
    // Needs no mutex: only the calling thread stores its own id, so a stale value cannot change
    // the answer.
    return fOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
