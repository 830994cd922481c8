// SPDX-License-Identifier: GPL-3.0-or-later
// Threads by name, counting semaphores, atomics and sleeping, over pthreads.
//
// Every function may be called from any thread. Ids are positive; a failure
// is a negative status code. A thread's name is free again the moment the
// thread ends, and its id is forgotten once it has been waited for (or at
// its end when nobody waits).
#pragma once

#include "support/SupportDefs.h"

using thread_id = int32;
using sem_id = int32;
using thread_func = int32 (*)(void* data);

constexpr int32 B_OS_NAME_LENGTH = 32;

enum : int32 {
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
    B_REAL_TIME_DISPLAY_PRIORITY = 100,
};

// acquire_sem_etc flags.
enum : uint32 {
    B_CAN_INTERRUPT = 0x01,
    B_TIMEOUT = 0x08, // `timeout` is relative, in microseconds
    B_RELATIVE_TIMEOUT = 0x08,
    B_ABSOLUTE_TIMEOUT = 0x10, // `timeout` is a system_time() value
};

constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Creates a suspended thread; resume_thread starts it. The priority is
// recorded but not applied: the scheduler treats every thread alike.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Stops the thread until resume_thread. A blocking system call it is in
// (recv, connect, nanosleep ...) returns with EINTR, which the callers
// report as B_INTERRUPTED.
status_t suspend_thread(thread_id thread);
// The id of the thread with this name (the first spawned if several share
// it), B_NAME_NOT_FOUND when none; nullptr gives the calling thread's id.
thread_id find_thread(const char* name);
// Waits for the thread to end; its return value goes to *returnValue.
status_t wait_for_thread(thread_id thread, status_t* returnValue);
// The same with B_RELATIVE_TIMEOUT or B_ABSOLUTE_TIMEOUT in `flags`:
// B_TIMED_OUT when the thread is still running at the time-out (it can be
// waited for again). Without a time-out flag it waits without limit.
status_t wait_for_thread_etc(thread_id thread, uint32 flags, bigtime_t timeout,
                             status_t* returnValue);
// Copies the thread's name into a buffer of B_OS_NAME_LENGTH bytes.
status_t get_thread_name(thread_id thread, char* name);
// Gives the thread a new name (cut to B_OS_NAME_LENGTH - 1 characters);
// find_thread finds it by that name from now on. B_BAD_THREAD_ID for a
// thread that has ended.
status_t rename_thread(thread_id thread, const char* newName);

// Sleeps; B_OK, or B_INTERRUPTED when a signal (suspend_thread) woke it early.
status_t snooze(bigtime_t microseconds);
status_t snooze_until(bigtime_t time);
bigtime_t system_time(); // microseconds of a monotonic clock

sem_id create_sem(int32 count, const char* name);
// Wakes every waiter, which then fails with B_BAD_SEM_ID.
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
// B_TIMED_OUT when the time-out passes (B_WOULD_BLOCK for a zero relative
// time-out that cannot take the semaphore at once); B_BAD_SEM_ID when the
// semaphore is or gets deleted.
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);
// The count, less one for each thread waiting (negative while threads wait).
status_t get_sem_count(sem_id sem, int32* count);

// Each changes *value indivisibly and returns the value it had before.
int32 atomic_add(int32* value, int32 addValue);
int32 atomic_or(int32* value, int32 orValue);
int32 atomic_and(int32* value, int32 andValue);
int32 atomic_get(int32* value);
int32 atomic_set(int32* value, int32 newValue);
