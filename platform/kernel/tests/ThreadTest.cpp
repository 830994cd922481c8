// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/OS.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "support/tests/eventually.h"

namespace
{

// Shared by a test and the thread it spawns. It lives on the test's stack, so the thread must be
// past its last use of it before the test returns.
struct Probe {
    std::atomic<bool> ran{false};
    std::atomic<bool> release{false};
    std::atomic<thread_id> self{0};
    std::atomic<pid_t> tid{0};
};

int32 probe_thread(void* data)
{
    auto* probe = static_cast<Probe*>(data);
    probe->self = find_thread(nullptr);
    probe->tid = gettid();
    // Set last: a test that has seen ran can read self and tid.
    probe->ran = true;
    while (!probe->release)
        snooze(100);
    // Differs from the 0 the tests put in their result variable, so a 77 there must have come
    // through the record's exitValue.
    return 77;
}

} // namespace

TEST(Thread, SpawnedThreadRunsOnlyAfterResume)
{
    Probe probe;
    thread_id id = spawn_thread(probe_thread, "probe spawned", B_NORMAL_PRIORITY, &probe);
    ASSERT_GT(id, 0);
    // Gives a thread started by mistake 10 ms to show itself before ran is checked.
    snooze(10000);
    EXPECT_FALSE(probe.ran) << "a spawned thread starts suspended";
    // find_thread skips only ended records, so a thread not started yet is found too.
    EXPECT_EQ(find_thread("probe spawned"), id);
    ASSERT_EQ(resume_thread(id), B_OK);
    ASSERT_TRUE(eventually([&] { return probe.ran.load(); }));
    EXPECT_EQ(probe.self.load(), id) << "find_thread(nullptr) gives the caller's id";
    probe.release = true;
    status_t result = 0;
    EXPECT_EQ(wait_for_thread(id, &result), B_OK);
    EXPECT_EQ(result, 77);
    // The first wait was the only waiter and erased the record on its way out.
    EXPECT_EQ(wait_for_thread(id, &result), B_BAD_THREAD_ID) << "a joined id is forgotten";
}

TEST(Thread, TimedWaitEndsAtItsTimeOutAndCanBeRepeated)
{
    Probe probe;
    thread_id id = spawn_thread(probe_thread, "probe timed", B_NORMAL_PRIORITY, &probe);
    ASSERT_EQ(resume_thread(id), B_OK);
    ASSERT_TRUE(eventually([&] { return probe.ran.load(); }));
    status_t result = 0;
    bigtime_t start = system_time();
    // A wait that times out takes back its waiter count and leaves the record in place, so the
    // same id can be waited for again.
    EXPECT_EQ(wait_for_thread_etc(id, B_RELATIVE_TIMEOUT, 20000, &result), B_TIMED_OUT);
    EXPECT_GE(system_time() - start, 20000);
    EXPECT_EQ(wait_for_thread_etc(id, B_ABSOLUTE_TIMEOUT, system_time() - 1, &result), B_TIMED_OUT)
        << "a deadline in the past looks once";
    // The relative B_INFINITE_TIMEOUT below is not added to the current time, which would
    // overflow; wait_for_thread_etc turns it into a wait without a deadline.
    probe.release = true;
    // A long time-out returns as soon as the thread ends, with its value.
    EXPECT_EQ(wait_for_thread_etc(id, B_RELATIVE_TIMEOUT, B_INFINITE_TIMEOUT, &result), B_OK);
    EXPECT_EQ(result, 77);
    EXPECT_EQ(wait_for_thread_etc(id, B_RELATIVE_TIMEOUT, 1000, &result), B_BAD_THREAD_ID)
        << "a joined id is forgotten";
}

TEST(Thread, NameIsFreeTheMomentTheThreadEnds)
{
    EXPECT_EQ(find_thread("probe named"), B_NAME_NOT_FOUND);
    Probe probe;
    thread_id id = spawn_thread(probe_thread, "probe named", B_NORMAL_PRIORITY, &probe);
    resume_thread(id);
    ASSERT_TRUE(eventually([&] { return probe.ran.load(); }));
    EXPECT_EQ(find_thread("probe named"), id);
    // Once the name is gone the record is marked Ended, which happens after probe_thread has
    // returned, so probe is no longer in use even though nobody joins the thread.
    probe.release = true;
    // Nobody waits for it: the name must still go when the thread ends.
    EXPECT_TRUE(eventually([] { return find_thread("probe named") == B_NAME_NOT_FOUND; }));

    Probe second;
    thread_id again = spawn_thread(probe_thread, "probe named", B_NORMAL_PRIORITY, &second);
    EXPECT_EQ(find_thread("probe named"), again);
    // Set before the start, so probe_thread leaves its loop at the first check.
    second.release = true;
    resume_thread(again);
    wait_for_thread(again, nullptr);
}

TEST(Thread, ARenamedThreadIsFoundByItsNewNameOnly)
{
    Probe probe;
    thread_id id = spawn_thread(probe_thread, "probe old name", B_NORMAL_PRIORITY, &probe);
    ASSERT_GT(id, 0);
    ASSERT_EQ(resume_thread(id), B_OK);
    ASSERT_TRUE(eventually([&] { return probe.ran.load(); }));
    ASSERT_EQ(rename_thread(id, "probe new name, longer than the thirty-one kept"), B_OK);
    EXPECT_EQ(find_thread("probe old name"), B_NAME_NOT_FOUND) << "the old name is free";
    // Exactly the 31 characters that fit in B_OS_NAME_LENGTH with the terminator; find_thread
    // compares no more than these.
    EXPECT_EQ(find_thread("probe new name, longer than the"), id);
    char name[B_OS_NAME_LENGTH];
    ASSERT_EQ(get_thread_name(id, name), B_OK);
    EXPECT_STREQ(name, "probe new name, longer than the");
    // The system's name, cut to its 15 characters.
    char comm[32] = {};
    // The entry exists only while the thread lives, so it is read before release is set.
    std::string path = "/proc/self/task/" + std::to_string(probe.tid.load()) + "/comm";
    if (FILE* f = fopen(path.c_str(), "r")) {
        EXPECT_NE(fgets(comm, sizeof(comm), f), nullptr);
        fclose(f);
    }
    EXPECT_STREQ(comm, "probe new name,\n");
    probe.release = true;
    EXPECT_EQ(wait_for_thread(id, nullptr), B_OK);
    EXPECT_EQ(rename_thread(id, "too late"), B_BAD_THREAD_ID);
}

TEST(Thread, CallerWithoutSpawnHasAStableId)
{
    // The test's own thread has no record: its id is drawn from the same counter as spawned ones
    // at the first call and kept in a thread-local variable.
    thread_id mine = find_thread(nullptr);
    EXPECT_GT(mine, 0);
    EXPECT_EQ(find_thread(nullptr), mine);
    // Ids count up from 1, so a test run does not come near this one.
    EXPECT_EQ(wait_for_thread(999999, nullptr), B_BAD_THREAD_ID);
    EXPECT_EQ(resume_thread(999999), B_BAD_THREAD_ID);
}

namespace
{

struct Blocked {
    int fd = -1;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<ssize_t> result{0};
    std::atomic<status_t> status{B_OK};
};

int32 recv_thread(void* data)
{
    auto* blocked = static_cast<Blocked*>(data);
    char byte;
    blocked->started = true;
    ssize_t n = recv(blocked->fd, &byte, 1, 0);
    blocked->result = n;
    // errno is read only after a failed recv, and before another call could overwrite it.
    blocked->status = n < 0 ? status_from_errno(errno) : B_OK;
    blocked->done = true;
    return 0;
}

int32 snooze_thread(void* data)
{
    auto* blocked = static_cast<Blocked*>(data);
    // Says only that the call is about to be made; the thread may not be asleep yet when the test
    // sees it.
    blocked->started = true;
    blocked->status = snooze(60000000);
    blocked->done = true;
    return 0;
}

// Interrupts the thread until its blocking call returns; the first signal
// may land before the call is entered, so it is repeated, within a bound.
bool interrupt_until_done(thread_id id, const Blocked& blocked)
{
    return eventually([&] {
        if (blocked.done)
            return true;
        // If the resume clears the flag before the thread has handled the suspend signal, the
        // handler finds nothing to wait for and returns at once. The blocking call still fails
        // with EINTR, so the pair works in either order. The results are ignored because the
        // thread may have ended since the check.
        suspend_thread(id);
        resume_thread(id);
        // Leaves the thread 2 ms to return from its call and set done before the next round.
        snooze(2000);
        return blocked.done.load();
    });
}

} // namespace

TEST(Thread, SuspendResumeInterruptsABlockingRecv)
{
    int fds[2];
    // Nothing is written to fds[1] and it stays open until the end, so recv can get neither data
    // nor end of file; only a signal makes it return.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Blocked blocked;
    blocked.fd = fds[0];
    thread_id id = spawn_thread(recv_thread, "blocked in recv", B_NORMAL_PRIORITY, &blocked);
    resume_thread(id);
    ASSERT_TRUE(eventually([&] { return blocked.started.load(); }));
    ASSERT_TRUE(interrupt_until_done(id, blocked)) << "recv was never interrupted";
    wait_for_thread(id, nullptr);
    EXPECT_EQ(blocked.result.load(), -1);
    EXPECT_EQ(blocked.status.load(), B_INTERRUPTED);
    close(fds[0]);
    close(fds[1]);
}

TEST(Thread, SuspendResumeInterruptsSnooze)
{
    Blocked blocked;
    thread_id id = spawn_thread(snooze_thread, "long snooze", B_NORMAL_PRIORITY, &blocked);
    resume_thread(id);
    ASSERT_TRUE(eventually([&] { return blocked.started.load(); }));
    ASSERT_TRUE(interrupt_until_done(id, blocked)) << "snooze was never interrupted";
    wait_for_thread(id, nullptr);
    // Comes from snooze_until, which turns the EINTR of clock_nanosleep into B_INTERRUPTED instead
    // of sleeping out the 60 s.
    EXPECT_EQ(blocked.status.load(), B_INTERRUPTED);
}

namespace
{

struct Counter {
    std::atomic<int64> ticks{0};
    std::atomic<bool> stop{false};
};

int32 counting_thread(void* data)
{
    auto* counter = static_cast<Counter*>(data);
    // A busy loop without blocking calls, so the count stands still only if the signal handler
    // really parks the thread.
    while (!counter->stop)
        counter->ticks++;
    return 0;
}

} // namespace

TEST(Thread, SuspendedThreadMakesNoProgressUntilResumed)
{
    Counter counter;
    thread_id id = spawn_thread(counting_thread, "counter", B_NORMAL_PRIORITY, &counter);
    resume_thread(id);
    ASSERT_TRUE(eventually([&] { return counter.ticks > 1000; }));
    ASSERT_EQ(suspend_thread(id), B_OK);
    // The signal is handled asynchronously: wait until the count stands still.
    int64 before = -1;
    // Two equal samples about 5 ms apart count as still. The first can never match, since before
    // starts at -1 and ticks is never negative.
    ASSERT_TRUE(eventually([&] {
        int64 now = counter.ticks;
        bool still = now == before;
        before = now;
        snooze(5000);
        return still;
    }));
    // A longer look, 20 ms, to tell a parked thread from one that was merely not scheduled between
    // two samples.
    snooze(20000);
    EXPECT_EQ(counter.ticks.load(), before);
    ASSERT_EQ(resume_thread(id), B_OK);
    EXPECT_TRUE(eventually([&] { return counter.ticks > before + 1000; }));
    // Set after the resume: a parked thread could not see it, and the wait below has no time-out.
    counter.stop = true;
    wait_for_thread(id, nullptr);
}
