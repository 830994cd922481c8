// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MessageRunner.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

#include "app/AppDefs.h"
#include "app/Looper.h"
#include "app/tests/AppTestSupport.h"
#include "support/tests/eventually.h"

namespace
{

// Checks that message runners post copies of a message at their interval, for as many copies as
// asked, and refuse arguments they cannot run with. Ticks travel from a runner to the looper
// inside TickCounter, whose handler counts them on the looper's thread while the test polls the
// counts through eventually(). The counter has to be declared before the runner: locals are
// destroyed in reverse order, so the runner goes before its target does.
constexpr uint32 kTick = four_cc("tick");
constexpr uint32 kMarker = four_cc("mark");

// A running looper that counts the ticks it receives and remembers when
// they came.
class TickCounter
{
public:
    TickCounter()
        : fLooper(new FunctionLooper([this](BMessage* message) {
            if (message->what == kTick) {
                // Messages are handled in queue order, so this flag parts the ticks queued ahead
                // of the marker from those behind it.
                if (fMarkerSeen)
                    fAfterMarker++;
                // Stored before fTicks goes up: a test that has seen the fifth tick counted must
                // not read the time of the fourth.
                fLast = system_time();
                fTicks++;
            } else if (message->what == kMarker) {
                fMarkerSeen = true;
            }
        }))
    {
        fLooper->Run();
    }
    // The handler captures `this`, so the looper is told to quit before the fields it writes are
    // destroyed.
    ~TickCounter() { quit_looper(fLooper); }

    BMessenger Messenger() const { return BMessenger(fLooper); }
    BLooper* Looper() const { return fLooper; }
    int Ticks() const { return fTicks; }
    int TicksAfterMarker() const { return fAfterMarker; }
    bool MarkerSeen() const { return fMarkerSeen; }
    bigtime_t LastTick() const { return fLast; }

private:
    // Atomic because the looper's thread writes these while the test's thread polls them without
    // taking the looper's lock.
    std::atomic<int> fTicks{0};
    std::atomic<int> fAfterMarker{0};
    std::atomic<bool> fMarkerSeen{false};
    std::atomic<bigtime_t> fLast{0};
    FunctionLooper* fLooper;
};

} // namespace

TEST(MessageRunner, PostsCountCopiesOneIntervalApart)
{
    TickCounter counter;
    BMessage tick(kTick);
    constexpr bigtime_t kInterval = 20000;
    // Taken before the runner exists, so the lower bound of 5 * 20000 = 100000 microseconds holds
    // however long construction takes.
    bigtime_t start = system_time();
    BMessageRunner runner(counter.Messenger(), &tick, kInterval, 5);
    ASSERT_EQ(runner.InitCheck(), B_OK);

    ASSERT_TRUE(eventually([&] { return counter.Ticks() == 5; })) << counter.Ticks() << " ticks";
    // Copies never come early; the upper bound only catches a stalled timer.
    EXPECT_GE(counter.LastTick() - start, 5 * kInterval);
    EXPECT_LT(counter.LastTick() - start, 5000000);

    bigtime_t interval = 0;
    // Starts at a value other than the expected 0, so the check passes only if GetInfo fills it
    // in.
    int32 count = -1;
    ASSERT_EQ(runner.GetInfo(&interval, &count), B_OK);
    EXPECT_EQ(interval, kInterval);
    EXPECT_EQ(count, 0) << "a spent runner posts nothing more";
    EXPECT_EQ(counter.Ticks(), 5);

    // Giving it a new count starts it again.
    ASSERT_EQ(runner.SetCount(2), B_OK);
    // The counter is never reset: 5 earlier ticks and 2 new ones make 7.
    ASSERT_TRUE(eventually([&] { return counter.Ticks() == 7; })) << counter.Ticks() << " ticks";
}

TEST(MessageRunner, SetIntervalRetimesTheNextCopy)
{
    TickCounter counter;
    BMessage tick(kTick);
    // An hour: nothing would arrive during the test.
    BMessageRunner runner(counter.Messenger(), tick, 3600000000LL);
    ASSERT_EQ(runner.InitCheck(), B_OK);
    EXPECT_EQ(counter.Ticks(), 0);

    ASSERT_EQ(runner.SetInterval(10000), B_OK);
    // The runner has no end, so the count may jump past 3 between two polls; == could miss it.
    ASSERT_TRUE(eventually([&] { return counter.Ticks() >= 3; }))
        << "the shorter interval never took effect";
    bigtime_t interval = 0;
    int32 count = 0;
    ASSERT_EQ(runner.GetInfo(&interval, &count), B_OK);
    EXPECT_EQ(interval, 10000);
    EXPECT_EQ(count, -1) << "without end";
    EXPECT_EQ(runner.SetInterval(0), B_BAD_VALUE);
}

TEST(MessageRunner, DeletingARunnerStopsItAtOnce)
{
    TickCounter counter;
    BMessage tick(kTick);
    // Held by pointer so that the test picks the moment of destruction.
    auto runner = std::make_unique<BMessageRunner>(counter.Messenger(), &tick, 1000);
    ASSERT_TRUE(eventually([&] { return counter.Ticks() >= 3; }));
    runner.reset();
    // Everything posted before the destructor returned is queued ahead of
    // the marker; a tick behind it would have been posted afterwards.
    ASSERT_EQ(counter.Looper()->PostMessage(kMarker), B_OK);
    ASSERT_TRUE(eventually([&] { return counter.MarkerSeen(); }));
    // Fifty intervals of a runner that kept going would surely show.
    EXPECT_FALSE(
        eventually([&] { return counter.TicksAfterMarker() > 0; }, std::chrono::milliseconds(50)));
}

TEST(MessageRunner, RunnersShareOneTimerAndStopForGoneTargets)
{
    TickCounter a;
    TickCounter b;
    BMessage tick(kTick);
    BMessageRunner first(a.Messenger(), &tick, 2000);
    BMessageRunner second(b.Messenger(), &tick, 3000, 4);
    // The first runner is endless and may run past 4, while the second must stop at exactly its
    // count.
    ASSERT_TRUE(eventually([&] { return a.Ticks() >= 4 && b.Ticks() == 4; }));

    // A runner whose target goes away stops on its own.
    auto* looper = new FunctionLooper(nullptr);
    looper->Run();
    BMessageRunner orphan(BMessenger(looper), &tick, 1000);
    // Quit only after the runner is built, since a target that is already invalid is refused at
    // construction.
    quit_looper(looper);
    ASSERT_TRUE(eventually([&] {
        // An endless runner reports -1, so a count of 0 here can only mean that it has stopped.
        int32 count = -1;
        return orphan.GetInfo(nullptr, &count) == B_OK && count == 0;
    })) << "the runner kept going for a target that is gone";
}

TEST(MessageRunner, RefusesWhatCannotRun)
{
    TickCounter counter;
    BMessage tick(kTick);
    // Each row spoils one argument and keeps the others valid, so a refusal can be put down to
    // that argument.
    struct Case {
        const char* what;
        BMessenger target;
        const BMessage* message;
        bigtime_t interval;
        int32 count;
    } cases[] = {
        {"no message", counter.Messenger(), nullptr, 1000, -1},
        {"invalid target", BMessenger(), &tick, 1000, -1},
        {"zero interval", counter.Messenger(), &tick, 0, -1},
        {"negative interval", counter.Messenger(), &tick, -5, -1},
        {"zero count", counter.Messenger(), &tick, 1000, 0},
    };
    for (const Case& c : cases) {
        BMessageRunner runner(c.target, c.message, c.interval, c.count);
        EXPECT_EQ(runner.InitCheck(), B_BAD_VALUE) << c.what;
        // 1000 is a valid interval, so the error comes from the runner that failed to start and
        // not from the argument.
        EXPECT_EQ(runner.SetInterval(1000), B_BAD_VALUE) << c.what;
        EXPECT_EQ(runner.GetInfo(nullptr, nullptr), B_BAD_VALUE) << c.what;
    }
}
