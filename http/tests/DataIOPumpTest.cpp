// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "http/DataIOPump.h"
#include "http/Socket_IO.h"
#include "http/tests/TestStreams.h"
#include "kernel/OS.h"
#include "support/tests/eventually.h"

// Runs a pump between scripted streams and checks how many bytes it copies, in what blocks, and
// what it returns when a limit, a callback or a failing stream ends the copy. The later tests copy
// from a socket on a second thread, because a stop matters while the read is blocked. They poll
// for the thread's result, which is stored only after StartPump has returned and the pump is
// already idle.
TEST(DataIOPump, LengthLimitCopiesExactlyThatMany)
{
    ScriptedIO source(std::string(100, 'a'));
    ScriptedIO destination;
    DataIOPump pump(4096);
    EXPECT_EQ(pump.StartPump(&source, &destination, 10), 0);
    EXPECT_EQ(pump.GetTotalBytes(), 10);
    EXPECT_EQ(destination.Written(), std::string(10, 'a'));
    EXPECT_EQ(source.Rest().size(), 90u);
}

TEST(DataIOPump, NoLimitCopiesUntilTheSourceEnds)
{
    std::string data;
    // The pattern repeats every 26 bytes, which divides neither 1000 nor 4096, so a lost or
    // swapped block would shift the letters and show in the comparison.
    for (int i = 0; i < 10000; i++)
        data += char('a' + i % 26);
    ScriptedIO source(data, 1000);
    ScriptedIO destination;
    DataIOPump pump(4096);
    EXPECT_EQ(pump.StartPump(&source, &destination, 0), 0);
    EXPECT_EQ(pump.GetTotalBytes(), 10000);
    EXPECT_EQ(destination.Written(), data);
}

TEST(DataIOPump, BlocksAreAtMostTheBlockSize)
{
    ScriptedIO source(std::string(10, 'z'));
    ScriptedIO destination;
    // Ten bytes in blocks of 4 give writes of 4, 4 and 2 bytes.
    DataIOPump pump(4);
    EXPECT_EQ(pump.StartPump(&source, &destination, 0), 0);
    ASSERT_EQ(destination.writes.size(), 3u);
    EXPECT_EQ(destination.writes[0], "zzzz");
    EXPECT_EQ(destination.writes[2], "zz");
}

TEST(DataIOPump, CallbackCanEndTheCopyBeforeTheWrite)
{
    ScriptedIO source(std::string(100, 'a'));
    ScriptedIO destination;
    DataIOPump pump(16);
    int calls = 0;
    pump.SetReadCallback(
        [](void* data, void*, int32 length) -> int32 {
            ++*static_cast<int*>(data);
            // A nonzero return ends the copy, which StartPump still reports as 0, a normal end.
            return length > 0 ? 1 : 0;
        },
        &calls);
    EXPECT_EQ(pump.StartPump(&source, &destination, 0), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pump.GetTotalBytes(), 16) << "the block is counted";
    EXPECT_TRUE(destination.writes.empty()) << "but not written";
}

TEST(DataIOPump, ReadAndWriteFailuresAreReturned)
{
    ScriptedIO failingSource("abc");
    failingSource.failAtEnd = true;
    ScriptedIO destination;
    // Blocks of 2 read "ab" and "c" before the source fails, so 3 bytes are counted although the
    // result is an error.
    DataIOPump pump(2);
    EXPECT_EQ(pump.StartPump(&failingSource, &destination, 0), B_IO_ERROR);
    EXPECT_EQ(pump.GetTotalBytes(), 3);

    ScriptedIO source("abcdef");
    ScriptedIO failingDestination;
    // The second write fails, so the first block "ab" is all that arrives. The pump is the one
    // that has just failed, which shows that an error leaves it usable.
    failingDestination.failWrites = 2;
    EXPECT_EQ(pump.StartPump(&source, &failingDestination, 0), B_IO_ERROR);
    EXPECT_EQ(failingDestination.Written(), "ab");
}

TEST(DataIOPump, ShortWritesAreCompleted)
{
    ScriptedIO source(std::string(50, 'q'));
    ScriptedIO destination;
    // A block of 16 needs writes of 7, 7 and 2 bytes; going on to the next read after the first
    // would lose 9 bytes.
    destination.writeLimit = 7;
    DataIOPump pump(16);
    EXPECT_EQ(pump.StartPump(&source, &destination, 0), 0);
    EXPECT_EQ(destination.Written(), std::string(50, 'q'));
}

TEST(DataIOPump, NegativeLengthIsRejected)
{
    ScriptedIO source("abc");
    ScriptedIO destination;
    DataIOPump pump(16);
    EXPECT_EQ(pump.StartPump(&source, &destination, -5), B_BAD_VALUE);
    EXPECT_TRUE(destination.writes.empty());
    EXPECT_EQ(pump.StartPump(&source, &destination, 0), 0) << "the pump is idle again";
}

TEST(DataIOPump, StopOnAnIdlePumpFails)
{
    DataIOPump pump(16);
    EXPECT_EQ(pump.StopPump(), -1);
    EXPECT_EQ(pump.StopPump(), -1);
}

namespace
{

// A pump copying from one end of a socket pair on a thread of its own, so
// that its read blocks until the test writes or stops it.
struct BlockedCopy {
    int fds[2] = {-1, -1};
    Socket_IO* source = nullptr;
    ScriptedIO destination;
    DataIOPump pump{64};
    std::atomic<bool> started{false};
    // Starts at 1 so that a wait for 0 can't pass before StartPump has returned.
    std::atomic<status_t> result{1};
    thread_id thread = -1;

    BlockedCopy()
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        source = new Socket_IO(fds[0]);
        thread = spawn_thread(
            [](void* data) -> int32 {
                auto* self = static_cast<BlockedCopy*>(data);
                self->started = true;
                self->result = self->pump.StartPump(self->source, &self->destination, 0);
                return 0;
            },
            "pump test copy", B_NORMAL_PRIORITY, this);
        resume_thread(thread);
    }
    ~BlockedCopy()
    {
        close(fds[1]); // ends a copy that is still running
        status_t ignored;
        // The thread works on source, destination and pump through this object, so it must be over
        // before any of them is destroyed.
        wait_for_thread(thread, &ignored);
        delete source;
        close(fds[0]);
    }
};

} // namespace

TEST(DataIOPump, StopInterruptsABlockedReadAndWaitsForTheEnd)
{
    BlockedCopy copy;
    ASSERT_EQ(write(copy.fds[1], "hello", 5), 5);
    ASSERT_TRUE(eventually([&] { return copy.pump.GetTotalBytes() == 5; }))
        << "the copy should take the first bytes";

    EXPECT_EQ(copy.pump.StartPump(copy.source, &copy.destination, 0), -1)
        << "one copy per pump at a time";
    EXPECT_EQ(copy.pump.StopPump(), 0);
    EXPECT_EQ(atomic_get(&copy.pump.pumpState), 0) << "StopPump returns only after the copy ended";
    EXPECT_TRUE(eventually([&] { return copy.result.load() == 0; }))
        << "a stopped copy ends normally";
    EXPECT_EQ(copy.destination.Written(), "hello");
    EXPECT_EQ(copy.pump.StopPump(), -1) << "nothing runs any more";
}

TEST(DataIOPump, StopRightAfterTheStartIsNotLost)
{
    for (int round = 0; round < 20; round++) {
        BlockedCopy copy;
        // The flag is set just before StartPump is called, so the pump may still be idle here and
        // StopPump may give -1, hence the retry below.
        ASSERT_TRUE(eventually([&] { return copy.started.load(); }));
        // The copy may not have reached its read yet; the stop must end it
        // all the same.
        ASSERT_TRUE(
            eventually([&] { return copy.pump.StopPump() == 0; }, std::chrono::milliseconds(5000)))
            << "round " << round;
        // The test's end of the socket is still open and nothing was written to it, so only the
        // stop can have ended the copy.
        EXPECT_TRUE(eventually([&] { return copy.result.load() == 0; })) << "round " << round;
    }
}
