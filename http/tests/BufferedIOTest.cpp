// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <string>

#include "http/BufferedIO.h"
#include "http/tests/TestStreams.h"

TEST(BufferedIO, SmallWritesWaitForSync)
{
    ScriptedIO child;
    BufferedIO buffer(&child, 4096);
    ASSERT_EQ(buffer.DoAllocate(), 0);
    EXPECT_EQ(buffer.Write(std::string(10, 'a').data(), 10), 10);
    EXPECT_EQ(buffer.Write(std::string(20, 'b').data(), 20), 20);
    EXPECT_EQ(buffer.Write(std::string(30, 'c').data(), 30), 30);
    EXPECT_TRUE(child.writes.empty());
    EXPECT_EQ(buffer.Sync(), 60);
    ASSERT_EQ(child.writes.size(), 1u) << "the flush is one write";
    EXPECT_EQ(child.writes[0], std::string(10, 'a') + std::string(20, 'b') + std::string(30, 'c'));
    EXPECT_EQ(buffer.Sync(), 0) << "nothing left to flush";
}

TEST(BufferedIO, WriteLargerThanTheBufferPassesStraightThrough)
{
    ScriptedIO child;
    BufferedIO buffer(&child, 4096);
    buffer.DoAllocate();
    std::string big(5000, 'x');
    EXPECT_EQ(buffer.Write(big.data(), big.size()), 5000);
    ASSERT_EQ(child.writes.size(), 1u);
    EXPECT_EQ(child.writes[0].size(), 5000u);
}

TEST(BufferedIO, WriteThatDoesNotFitFlushesFirst)
{
    ScriptedIO child;
    BufferedIO buffer(&child, 16);
    buffer.DoAllocate();
    buffer.Write("0123456789", 10);
    buffer.Write("abcdefgh", 8); // does not fit behind the 10: flush, then buffer
    ASSERT_EQ(child.writes.size(), 1u);
    EXPECT_EQ(child.writes[0], "0123456789");
    buffer.Write("0123456789ABCDEFGHIJ", 20); // flush, then larger than the buffer
    // The 8 waiting bytes must leave before the 20 that go straight through, or the child would
    // get them out of order.
    ASSERT_EQ(child.writes.size(), 3u);
    EXPECT_EQ(child.writes[1], "abcdefgh");
    EXPECT_EQ(child.writes[2], "0123456789ABCDEFGHIJ");
    buffer.Write("x", 1);
    // 1 + 15 = 16 equals the capacity, so nothing is flushed yet; a fit test that refused equality
    // would send the x on its own here.
    buffer.Write("0123456789abcde", 15); // exactly fills the buffer
    EXPECT_EQ(child.writes.size(), 3u);
    EXPECT_EQ(buffer.Sync(), 16);
    EXPECT_EQ(child.writes[3], "x0123456789abcde");
}

TEST(BufferedIO, UnallocatedOrEmptySizedBufferPassesWritesThrough)
{
    ScriptedIO child;
    BufferedIO unallocated(&child, 4096);
    EXPECT_EQ(unallocated.Write("abc", 3), 3);
    EXPECT_EQ(child.writes.size(), 1u);
    EXPECT_EQ(unallocated.Sync(), 0);

    BufferedIO zero(&child, 0);
    EXPECT_EQ(zero.DoAllocate(), -1);
    EXPECT_EQ(zero.Write("de", 2), 2);
    EXPECT_EQ(child.writes.size(), 2u);
}

TEST(BufferedIO, FailedFlushKeepsTheBytes)
{
    ScriptedIO child;
    BufferedIO buffer(&child, 64);
    buffer.DoAllocate();
    buffer.Write("hello", 5);
    // One child write fails, so the first Sync returns -1 and the second must still find all five
    // bytes.
    child.failWrites = 1;
    EXPECT_EQ(buffer.Sync(), -1);
    EXPECT_EQ(buffer.Sync(), 5);
    EXPECT_EQ(child.Written(), "hello");
}

TEST(BufferedIO, ShortChildWritesDoNotDropTheRest)
{
    ScriptedIO child;
    // With at most 3 bytes taken at a time, 8 bytes leave as 3, 3 and 2; Sync returns the total,
    // not the last count.
    child.writeLimit = 3;
    BufferedIO buffer(&child, 64);
    buffer.DoAllocate();
    buffer.Write("abcdefgh", 8);
    EXPECT_EQ(buffer.Sync(), 8);
    EXPECT_EQ(child.Written(), "abcdefgh");
}

TEST(BufferedIO, ReadPassesThroughAndDestructorDropsBufferedBytes)
{
    ScriptedIO child("data");
    {
        // The inner scope destroys the buffer before the child is checked, with 7 bytes written
        // and no Sync.
        BufferedIO buffer(&child, 64);
        buffer.DoAllocate();
        char in[8] = {};
        EXPECT_EQ(buffer.Read(in, sizeof(in)), 4);
        EXPECT_STREQ(in, "data");
        buffer.Write("dropped", 7);
    }
    EXPECT_TRUE(child.writes.empty());
}
