// SPDX-License-Identifier: GPL-3.0-or-later
// A recursive lock: the thread holding it may lock it again and must unlock
// it as often. Usable right after construction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/SupportDefs.h"

class BLocker
{
public:
    BLocker() = default;
    explicit BLocker(const char* name);
    BLocker(const BLocker&) = delete;
    BLocker& operator=(const BLocker&) = delete;

    bool Lock();
    // B_OK, or B_TIMED_OUT when the lock stayed busy for `timeout` microseconds.
    status_t LockWithTimeout(bigtime_t timeout);
    void Unlock();
    bool IsLocked() const; // held by the calling thread
    int32 CountLocks() const { return fCount; }
    const char* Name() const { return fName; }

private:
    // A plain mutex and condition guard the owner and the depth, so that a
    // timed wait needs no timed-mutex primitives.
    std::mutex fMutex;
    std::condition_variable fFree;
    std::atomic<std::thread::id> fOwner{};
    int32 fCount = 0;
    const char* fName = "some BLocker";
};

// Holds a BLocker for the lifetime of a scope.
class BAutolock
{
public:
    explicit BAutolock(BLocker& locker)
        : fLocker(locker)
        , fLocked(locker.Lock())
    {
    }
    ~BAutolock()
    {
        if (fLocked)
            fLocker.Unlock();
    }
    BAutolock(const BAutolock&) = delete;
    BAutolock& operator=(const BAutolock&) = delete;
    bool IsLocked() const { return fLocked; }

private:
    BLocker& fLocker;
    bool fLocked;
};
