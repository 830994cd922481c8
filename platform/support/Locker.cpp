#include "support/Locker.h"

#include <chrono>

BLocker::BLocker(const char* name)
    : fName(name != nullptr ? name : "some BLocker")
{
}

bool BLocker::Lock()
{
    fMutex.lock();
    fOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    fCount++;
    return true;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
    if (!fMutex.try_lock_for(std::chrono::microseconds(timeout < 0 ? 0 : timeout)))
        return B_TIMED_OUT;
    fOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    fCount++;
    return B_OK;
}

void BLocker::Unlock()
{
    if (!IsLocked())
        return; // unlocking a lock one does not hold is a no-op, not a corruption
    if (--fCount == 0)
        fOwner.store(std::thread::id(), std::memory_order_relaxed);
    fMutex.unlock();
}

bool BLocker::IsLocked() const
{
    return fOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
