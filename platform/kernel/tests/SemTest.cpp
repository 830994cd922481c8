// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/OS.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "support/tests/eventually.h"

namespace
{

// Relies on a semaphore's count going below zero while threads block on it: with two single-unit
// waiters on an empty one, n = 2 needs a count of -2 or lower.
bool has_waiters(sem_id sem, int32 n)
{
    return eventually([&] {
        int32 count = 0;
        return get_sem_count(sem, &count) == B_OK && count <= -n;
    });
}

} // namespace

TEST(Sem, CountsAcquireAndRelease)
{
    sem_id sem = create_sem(2, "counting");
    ASSERT_GT(sem, 0);
    EXPECT_EQ(acquire_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem(sem), B_OK);
    // Both units are taken by now. A zero time-out is expected to report B_WOULD_BLOCK, unlike the
    // 20 ms one below, which has to run its full time and report B_TIMED_OUT.
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
    bigtime_t start = system_time();
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 20000), B_TIMED_OUT);
    EXPECT_GE(system_time() - start, 20000);
    EXPECT_EQ(release_sem_etc(sem, 2, 0), B_OK);
    // Takes both released units in one call; the deadline is a system_time() value one second
    // ahead, not a duration.
    EXPECT_EQ(acquire_sem_etc(sem, 2, B_ABSOLUTE_TIMEOUT, system_time() + 1000000), B_OK);
    EXPECT_EQ(delete_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
}

TEST(Sem, ReleaseWakesAWaiter)
{
    sem_id sem = create_sem(0, "handoff");
    // Starts at a value other than B_OK, so the final check passes only if the waiter stored its
    // result.
    std::atomic<status_t> result{1};
    std::thread waiter([&] { result = acquire_sem(sem); });
    ASSERT_TRUE(has_waiters(sem, 1)) << "waiter never blocked";
    EXPECT_EQ(release_sem(sem), B_OK);
    waiter.join();
    EXPECT_EQ(result.load(), B_OK);
    delete_sem(sem);
}

TEST(Sem, DeleteWakesEveryWaiterWithAnError)
{
    sem_id sem = create_sem(0, "doomed");
    std::atomic<status_t> a{1}, b{1};
    std::thread first([&] { a = acquire_sem(sem); });
    // The 60 s time-out is far beyond the test's length, so the wake-up has to come from
    // delete_sem and not from the clock.
    std::thread second([&] { b = acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 60000000); });
    ASSERT_TRUE(has_waiters(sem, 2)) << "waiters never blocked";
    EXPECT_EQ(delete_sem(sem), B_OK);
    first.join();
    second.join();
    EXPECT_EQ(a.load(), B_BAD_SEM_ID);
    EXPECT_EQ(b.load(), B_BAD_SEM_ID);
}

TEST(Sem, MultiUnitWaiterIsNotStarvedBySingleReleases)
{
    sem_id sem = create_sem(0, "multi");
    std::atomic<status_t> result{1};
    std::thread waiter([&] { result = acquire_sem_etc(sem, 3, 0, 0); });
    ASSERT_TRUE(has_waiters(sem, 1));
    // No single release covers the request for three units; the waiter may return only once all
    // three have added up.
    for (int i = 0; i < 3; i++)
        release_sem(sem);
    waiter.join();
    EXPECT_EQ(result.load(), B_OK);
    delete_sem(sem);
}

TEST(Atomic, OperationsReturnTheOldValue)
{
    // Each call returns the value before the change: 0101 or 0010 leaves 0111, and 0011 leaves
    // 0011, which is 3, and adding 10 leaves 13.
    int32 value = 0b0101;
    EXPECT_EQ(atomic_or(&value, 0b0010), 0b0101);
    EXPECT_EQ(value, 0b0111);
    EXPECT_EQ(atomic_and(&value, 0b0011), 0b0111);
    EXPECT_EQ(value, 0b0011);
    EXPECT_EQ(atomic_add(&value, 10), 0b0011);
    EXPECT_EQ(value, 13);
    EXPECT_EQ(atomic_set(&value, -4), 13);
    EXPECT_EQ(atomic_get(&value), -4);
}

TEST(Atomic, AddIsIndivisibleAcrossThreads)
{
    // A plain int32, so only atomic_add keeps increments from being lost: 4 threads of 100000 must
    // give exactly 400000.
    int32 counter = 0;
    std::thread threads[4];
    for (auto& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 100000; i++)
                atomic_add(&counter, 1);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 400000);
}
