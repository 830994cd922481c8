// SPDX-License-Identifier: GPL-3.0-or-later
// Counting semaphores in a process-wide table. A waiter holds its own
// reference to the semaphore, so delete_sem can wake it and drop the entry
// while it is still waiting.

#include "kernel/OS.h"

#include "kernel/KernelPrivate.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace
{

// `mutex` guards the counters and `deleted`. An acquirer takes units only when `count` covers its
// whole request, so threads in line show in `waiters` and do not push `count` below zero.
struct Semaphore {
    std::mutex mutex;
    std::condition_variable available;
    int32 count = 0;
    int32 waiters = 0;
    int32 multiWaiters = 0; // waiters that want more than one unit
    bool deleted = false;
    char name[B_OS_NAME_LENGTH] = {};
};

// Never destroyed, so that threads still ending at exit find it intact.
struct SemTable {
    std::mutex mutex;
    std::unordered_map<sem_id, std::shared_ptr<Semaphore>> sems;
    // Ids only go up and are not reused, so a stale id cannot reach a newer semaphore.
    sem_id next = 1;
};

SemTable& table()
{
    static SemTable* const instance = new SemTable;
    return *instance;
}

// The table lock is dropped on return, before the caller locks the semaphore; no function here
// holds both at once.
std::shared_ptr<Semaphore> lookup(sem_id id)
{
    std::lock_guard lock(table().mutex);
    auto it = table().sems.find(id);
    return it == table().sems.end() ? nullptr : it->second;
}

} // namespace

sem_id create_sem(int32 count, const char* name)
{
    if (count < 0)
        return B_BAD_VALUE;
    auto sem = std::make_shared<Semaphore>();
    // No lock is needed: other threads cannot reach the semaphore until it is in the table.
    sem->count = count;
    if (name != nullptr) {
        copy_name(sem->name, sizeof(sem->name), name);
    }
    std::lock_guard lock(table().mutex);
    if (table().next == INT32_MAX)
        return B_NO_MORE_SEMS;
    sem_id id = table().next++;
    table().sems[id] = std::move(sem);
    return id;
}

status_t delete_sem(sem_id id)
{
    std::shared_ptr<Semaphore> sem;
    {
        std::lock_guard lock(table().mutex);
        auto it = table().sems.find(id);
        if (it == table().sems.end())
            return B_BAD_SEM_ID;
        sem = std::move(it->second);
        table().sems.erase(it);
    }
    std::lock_guard lock(sem->mutex);
    sem->deleted = true;
    sem->available.notify_all();
    return B_OK;
}

status_t acquire_sem(sem_id id)
{
    return acquire_sem_etc(id, 1, 0, 0);
}

status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout)
{
    if (count < 1)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (sem == nullptr)
        return B_BAD_SEM_ID;

    bool timed = (flags & (B_RELATIVE_TIMEOUT | B_ABSOLUTE_TIMEOUT)) != 0;
    bigtime_t deadline = B_INFINITE_TIMEOUT;
    // An absolute time wins if both flags are set. A relative one is added to the clock, 20000 at
    // 5000000 giving 5020000, and one too large for the sum becomes B_INFINITE_TIMEOUT.
    if (flags & B_ABSOLUTE_TIMEOUT)
        deadline = timeout;
    else if (flags & B_RELATIVE_TIMEOUT)
        deadline = timeout <= 0
                       ? 0
                       : (timeout >= B_INFINITE_TIMEOUT - system_time() ? B_INFINITE_TIMEOUT
                                                                        : system_time() + timeout);

    std::unique_lock lock(sem->mutex);
    // delete_sem may have run between lookup and this lock.
    if (sem->deleted)
        return B_BAD_SEM_ID;
    if (sem->count >= count) {
        sem->count -= count;
        return B_OK;
    }
    // An absolute deadline in the past does not end here: wait_until tests `ready` again and the
    // result is B_TIMED_OUT.
    if (timed && (flags & B_RELATIVE_TIMEOUT) && timeout <= 0)
        return B_WOULD_BLOCK;

    auto ready = [&] { return sem->deleted || sem->count >= count; };
    // The wait gives up the mutex only as it blocks, so another thread that sees this waiter
    // counted knows a notify will reach it.
    sem->waiters++;
    if (count > 1)
        sem->multiWaiters++;
    bool gotIt;
    if (!timed || deadline == B_INFINITE_TIMEOUT) {
        sem->available.wait(lock, ready);
        gotIt = true;
    } else {
        auto until = std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline));
        gotIt = sem->available.wait_until(lock, until, ready);
    }
    sem->waiters--;
    if (count > 1)
        sem->multiWaiters--;
    // Checked first because `ready` also ends the wait on deletion, when there may be no units to
    // subtract.
    if (sem->deleted)
        return B_BAD_SEM_ID;
    if (!gotIt)
        return B_TIMED_OUT;
    sem->count -= count;
    return B_OK;
}

status_t release_sem(sem_id id)
{
    return release_sem_etc(id, 1, 0);
}

status_t release_sem_etc(sem_id id, int32 count, uint32)
{
    if (count < 1)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (sem == nullptr)
        return B_BAD_SEM_ID;
    std::lock_guard lock(sem->mutex);
    if (sem->deleted)
        return B_BAD_SEM_ID;
    // Units are not handed to a particular waiter: a newcomer may take them first, and the woken
    // thread then finds `ready` false and sleeps on.
    sem->count += count;
    if (sem->waiters > 0) {
        // One unit for waiters of one unit wakes one; anything else may
        // satisfy a different waiter than the one woken, so wake them all.
        if (count == 1 && sem->multiWaiters == 0)
            sem->available.notify_one();
        else
            sem->available.notify_all();
    }
    return B_OK;
}

// Two waiters on an empty semaphore give -2. A waiter counts once whatever it wants: 2 free units
// and one waiter for 3 give 1.
status_t get_sem_count(sem_id id, int32* count)
{
    if (count == nullptr)
        return B_BAD_VALUE;
    std::shared_ptr<Semaphore> sem = lookup(id);
    if (sem == nullptr)
        return B_BAD_SEM_ID;
    std::lock_guard lock(sem->mutex);
    // As on the original system, waiting threads show as a negative count.
    *count = sem->waiters > 0 ? sem->count - sem->waiters : sem->count;
    return B_OK;
}
