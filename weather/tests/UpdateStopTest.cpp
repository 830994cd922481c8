// SPDX-License-Identifier: GPL-3.0-or-later
// Destroying the weather record while its update thread runs: wherever
// the thread stands, the destructor returns quickly, and afterwards the
// thread touches nothing of the record (the sanitizer builds check that)
// and posts nothing to the view.

#include <gtest/gtest.h>

#include <random>
#include <sys/syscall.h>
#include <thread>

#include "http/Socket_IO.h"
#include "weather/WAlertsPrefetch.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace
{

class UpdateStop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(update_thread_running()) << "an update thread of another test still runs";
        record = std::make_unique<WWeather>(&prefs, &view);
    }

    void TearDown() override
    {
        record.reset();
        EXPECT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the update thread did not end";
    }

    // Starts an update and waits until the thread is blocked in `syscall`
    // (or, for -1, until `ready` holds).
    std::shared_ptr<WUpdateControl> StartAndWait(long syscall,
                                                 const std::function<bool()>& ready = nullptr)
    {
        record->Update();
        std::shared_ptr<WUpdateControl> control = record->UpdateControl();
        EXPECT_NE(control, nullptr);
        bool reached = eventually(
            [&] {
                return (syscall < 0 || update_thread_syscall() == syscall) &&
                       (ready == nullptr || ready());
            },
            10000ms);
        EXPECT_TRUE(reached) << "the thread never got there (it is in system call "
                             << update_thread_syscall() << ")";
        return control;
    }

    // Destroys the record; true when that took less than a second. Events
    // of the view from the destruction on are in `after` once the thread
    // has ended.
    bool Destroy(const std::shared_ptr<WUpdateControl>& control, std::string* after)
    {
        auto start = std::chrono::steady_clock::now();
        record.reset();
        auto took = std::chrono::steady_clock::now() - start;
        // Whatever was posted before the destructor returned is queued
        // before this marker.
        EXPECT_TRUE(view.Drain());
        size_t mark = view.Events().size();
        EXPECT_TRUE(eventually([&] { return control->IsFinished(); }, 10000ms))
            << "the thread did not finish";
        EXPECT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms));
        EXPECT_TRUE(view.Drain());
        *after = view.Events().substr(mark);
        return took < 1s;
    }

    WPrefs prefs{WPrefsStorage::MemoryOnly};
    TestView view;
    std::unique_ptr<WWeather> record;
};

} // namespace

TEST_F(UpdateStop, WhileConnecting)
{
    FullListener silent;
    ASSERT_TRUE(silent.IsFull());
    use_service(prefs, silent.Port(), "KSEA", "WAZ558");
    auto control = StartAndWait(SYS_connect);
    std::string after;
    EXPECT_TRUE(Destroy(control, &after));
    EXPECT_EQ(after, "m");
    EXPECT_EQ(view.Count(), 0);
}

TEST_F(UpdateStop, WhileWaitingForTheAnswerToTheCheck)
{
    FakeService service([](const std::string&, const std::string&) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    auto control = StartAndWait(SYS_recvfrom);
    std::string after;
    EXPECT_TRUE(Destroy(control, &after));
    EXPECT_EQ(after, "m");
    EXPECT_EQ(view.Count(), 0);
}

TEST_F(UpdateStop, WhileTwoHostsHangAtOnce)
{
    // The alerts come from another host, asked for beside the report: both
    // requests wait for an answer when the record goes.
    auto silent = [](const std::string&, const std::string&) {
        Reply reply;
        reply.silent = true;
        return reply;
    };
    FakeService reports(silent);
    FakeService alerts(silent);
    use_service(prefs, reports.Port(), "KSEA", "WAZ558");
    copy_setting(
        prefs.opAlertServer,
        ("http://127.0.0.1:" + std::to_string(alerts.Port()) + "/alerts/{ZONE}.json").c_str());
    auto control = StartAndWait(SYS_recvfrom,
                                [] { return thread_syscall(kAlertsThreadName) == SYS_recvfrom; });
    auto start = std::chrono::steady_clock::now();
    record.reset();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 100ms);
    EXPECT_TRUE(eventually([&] { return control->IsFinished(); }, 10000ms))
        << "the update thread did not finish";
    EXPECT_TRUE(eventually([] { return find_thread(kAlertsThreadName) < 0; }, 10000ms))
        << "the alerts' thread did not end";
    EXPECT_EQ(view.Count(), 0);
}

TEST_F(UpdateStop, WhileReadingTheForecastPage)
{
    FakeService service([](const std::string& method, const std::string& target) {
        Reply reply = seattle_reply(target);
        if (target.find("/iwin/") != std::string::npos && method == "GET") {
            // Half a page of a longer one, then nothing.
            reply.length = std::to_string(reply.body.size() * 2);
            reply.body.erase(reply.body.size() / 2);
            reply.linger = true;
        }
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    auto control = StartAndWait(SYS_recvfrom, [&] {
        return view.Count() == 1 && control_stage(*record) == WUpdateControl::Stage::Reading;
    });
    std::string after;
    EXPECT_TRUE(Destroy(control, &after));
    EXPECT_EQ(after, "m");
    EXPECT_EQ(view.Count(), 1) << "only the report's message";
}

TEST_F(UpdateStop, WhilePausingBetweenAttempts)
{
    FakeService service([](const std::string&, const std::string&) {
        Reply reply;
        reply.reset = true;
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    // The pause is a wait on the control block's condition variable.
    auto control = StartAndWait(
        SYS_futex, [&] { return control_stage(*record) == WUpdateControl::Stage::Pausing; });
    std::string after;
    EXPECT_TRUE(Destroy(control, &after));
    EXPECT_EQ(after, "m");
    EXPECT_EQ(view.Count(), 1) << "only the message of the failed attempt";
}

TEST_F(UpdateStop, WhileWaitingForTheRecordsLock)
{
    // The service answers once the lock is taken: Update itself takes it
    // to mark the attempt.
    std::atomic<bool> answer{false};
    FakeService service([&](const std::string&, const std::string& target) {
        EXPECT_TRUE(eventually([&] { return answer.load(); }, 10000ms));
        return seattle_reply(target);
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    record->Update();
    ASSERT_TRUE(eventually([&] { return service.Hits().size() == 1; }, 10000ms));
    // Another reader (the information window, say) holds the lock until
    // the destruction has begun.
    ASSERT_EQ(record->sem.get(), B_OK);
    answer = true;
    auto control = StartAndWait(SYS_futex, [&] {
        return control_stage(*record) == WUpdateControl::Stage::WaitingForRecord;
    });
    WWeather* shared = record.get();
    std::thread reader([&] {
        EXPECT_TRUE(eventually([&] { return control->IsCancelled(); }, 10000ms));
        shared->sem.rel();
    });
    std::string after;
    EXPECT_TRUE(Destroy(control, &after));
    reader.join();
    EXPECT_EQ(after, "m");
    EXPECT_EQ(view.Count(), 0) << "the report must not be decoded into a record being destroyed";
}

TEST_F(UpdateStop, WhileAHostNameLookupCannotBeInterrupted)
{
    FakeService service(
        [](const std::string&, const std::string& target) { return seattle_reply(target); });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    // Every lookup waits for the resolver's lock, which no interruption
    // ends: the thread is stuck there until the lock is free.
    ASSERT_TRUE(dns_resolver.lock->Lock());
    auto control = StartAndWait(
        SYS_futex, [&] { return control_stage(*record) == WUpdateControl::Stage::Opening; });
    auto start = std::chrono::steady_clock::now();
    record.reset();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 1s);
    EXPECT_FALSE(control->IsFinished()) << "the lookup cannot have ended";
    ASSERT_TRUE(view.Drain());
    size_t mark = view.Events().size();
    dns_resolver.lock->Unlock();
    // Out of the lookup, it connects and finds the record gone.
    ASSERT_TRUE(eventually([&] { return control->IsFinished(); }, 10000ms));
    ASSERT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms));
    ASSERT_TRUE(view.Drain());
    EXPECT_EQ(view.Events().substr(mark), "m");
    EXPECT_EQ(view.Count(), 0);
}

TEST_F(UpdateStop, AtAnyMomentOfAFastUpdate)
{
    // A service that answers at once: destroyed after a random delay, the
    // record meets the thread in every stage, also deciding to post.
    FakeService service(
        [](const std::string&, const std::string& target) { return seattle_reply(target); });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delay(0, 4000);
    for (int round = 0; round < 40; round++) {
        if (record == nullptr)
            record = std::make_unique<WWeather>(&prefs, &view);
        record->Update();
        std::shared_ptr<WUpdateControl> control = record->UpdateControl();
        ASSERT_NE(control, nullptr);
        // A busy wait, so that the moments spread below a millisecond too.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay(random));
        while (std::chrono::steady_clock::now() < until && !control->IsFinished()) {
        }
        std::string after;
        EXPECT_TRUE(Destroy(control, &after)) << "round " << round;
        EXPECT_EQ(after, "m") << "posted after the destruction, round " << round;
    }
}
