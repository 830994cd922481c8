// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Locker.h"

#include <gtest/gtest.h>
#include <thread>

// Checks that the owner can lock repeatedly while another thread times out, and that the lock is
// free only after as many unlocks.
TEST(Locker, RecursiveForOwnerExclusiveForOthers)
{
    BLocker locker("test");
    ASSERT_TRUE(locker.Lock());
    ASSERT_TRUE(locker.Lock());
    EXPECT_TRUE(locker.IsLocked());
    EXPECT_EQ(locker.CountLocks(), 2);

    status_t other = B_OK;
    // Joining at once makes it safe to read `other` on the next line.
    std::thread([&] { other = locker.LockWithTimeout(20000); }).join();
    EXPECT_EQ(other, B_TIMED_OUT);

    locker.Unlock();
    locker.Unlock();
    EXPECT_FALSE(locker.IsLocked());
    std::thread([&] {
        other = locker.LockWithTimeout(1000000);
        locker.Unlock();
    }).join();
    EXPECT_EQ(other, B_OK);
}
