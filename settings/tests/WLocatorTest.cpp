// SPDX-License-Identifier: GPL-3.0-or-later
// The locator against a stand-in GeoClue2 (geoclue_service.py) on a
// private bus configured as a system bus.
#include "settings/WLocator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Message.h"
#include "app/tests/AppTestSupport.h"
#include "deskbar/tests/BusTestSupport.h"
#include "storage/tests/ScopedEnv.h"
#include "storage/tests/TempDir.h"

using test::BusKind;
using test::PrivateBus;
using test::StandInPeer;

namespace
{

// `what` 0 doubles as the mark of no answer. The other fields start at zero too, so a failure
// message that carries no coordinates leaves them at 0, and a fix leaves `reason` at 0.
struct Answer {
    uint32 what = 0;
    double latitude = 0, longitude = 0, accuracy = 0;
    std::string text;
    int32 reason = 0;
};

// What the locator posts, taken on a looper of the test's own.
class Answers
{
public:
    Answers()
        : fLooper(new FunctionLooper([this](BMessage* message) { _Take(message); }))
    {
        // The looper is the first member, so it is built before the mutex, the condition and the
        // queue. Running it only in the body keeps any message from reaching _Take before those
        // exist.
        fLooper->Run();
    }
    // The handler holds this object's address. Quitting in the destructor's body ends the looper
    // while the lock and the queue it writes to are still there, since members go only after the
    // body.
    ~Answers() { quit_looper(fLooper); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    BMessenger Target() const { return BMessenger(fLooper); }

    // The next answer; `what` 0 when none came within `wait`.
    Answer Next(std::chrono::milliseconds wait = std::chrono::milliseconds(10000))
    {
        std::unique_lock<std::mutex> lock(fLock);
        // The condition is tested before waiting, so an answer that came earlier is taken at once.
        // The lock is given up during the wait, which lets _Take add to the queue from the
        // looper's thread.
        if (!fChanged.wait_for(lock, wait, [this] { return !fAnswers.empty(); }))
            return {};
        Answer next = fAnswers.front();
        fAnswers.erase(fAnswers.begin());
        return next;
    }

private:
    void _Take(BMessage* message)
    {
        // Runs on the looper's thread. A field missing from the message keeps its default, which
        // is why the results of the lookups are dropped; the lock is needed only for the queue.
        Answer answer;
        answer.what = message->what;
        (void)message->FindDouble("latitude", &answer.latitude);
        (void)message->FindDouble("longitude", &answer.longitude);
        (void)message->FindDouble("accuracy", &answer.accuracy);
        (void)message->FindString("text", &answer.text);
        (void)message->FindInt32("reason", &answer.reason);
        std::lock_guard<std::mutex> lock(fLock);
        fAnswers.push_back(answer);
        fChanged.notify_all();
    }

    FunctionLooper* fLooper;
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<Answer> fAnswers;
};

// How long a test listens for an answer that must not come. A passing test spends all of it, hence
// a value far below the ten seconds Next allows for an expected answer.
constexpr std::chrono::milliseconds kQuiet(300);

class Locator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fBus = std::make_unique<PrivateBus>(fDir.Path(), BusKind::System);
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
    }
    void TearDown() override
    {
        // Taken down from user to provider: the locator goes while the service and the bus it
        // talks to still run, and the bus goes last.
        fLocator.reset();
        fService.reset();
        fBus.reset();
    }
    void StartService(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_GEOCLUE_SERVICE};
        args.insert(args.end(), options.begin(), options.end());
        // The events the tests wait for each begin with one of these words; "set " serves both
        // properties. A new kind of event to wait for belongs in this list.
        fService = std::make_unique<StandInPeer>(
            args, std::vector<std::string>{"client", "set ", "start ", "stop", "impostor"});
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void. A
        // failure marks the test as failed but ends only the helper, not its caller.
        ASSERT_TRUE(fService->ok()) << "the stand-in GeoClue did not start";
    }
    void StartLocator(bigtime_t limit = kLocateTimeout)
    {
        fLocator = std::make_unique<WLocator>(fAnswers.Target(), limit);
        // B_OK says only that the request was taken up. Whether a position was found, or even
        // whether there is a bus, arrives later as a message.
        ASSERT_EQ(fLocator->Start(), B_OK);
    }

    TempDir fDir;
    // Whatever session bus there is plays no part.
    ScopedEnv fSession{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
    std::unique_ptr<PrivateBus> fBus;
    std::unique_ptr<StandInPeer> fService;
    Answers fAnswers;
    std::unique_ptr<WLocator> fLocator;
};

} // namespace

TEST_F(Locator, AFixComesWithTheClientNamedAndAtCityLevelThenTheClientStops)
{
    // The option gives latitude, longitude and accuracy in that order. The three numbers are
    // expected back exactly, as the doubles of the message.
    StartService({"--fix=47.3667,8.55,25000"});
    StartLocator();
    Answer answer = fAnswers.Next();
    ASSERT_EQ(answer.what, kMsgLocated) << "no fix came: " << answer.text;
    EXPECT_DOUBLE_EQ(answer.latitude, 47.3667);
    EXPECT_DOUBLE_EQ(answer.longitude, 8.55);
    EXPECT_DOUBLE_EQ(answer.accuracy, 25000.0);
    // The properties are set before Start, which sees them.
    EXPECT_EQ(fService->WaitForEvent("client"), "client");
    EXPECT_EQ(fService->WaitForEvent("set DesktopId"), "set DesktopId nimbolo");
    EXPECT_EQ(fService->WaitForEvent("set RequestedAccuracyLevel"), "set RequestedAccuracyLevel 4");
    EXPECT_EQ(fService->WaitForEvent("start"), "start nimbolo 4");
    EXPECT_EQ(fService->WaitForEvent("stop"), "stop") << "the client was left running";
    EXPECT_EQ(fAnswers.Next(kQuiet).what, 0u) << "a second answer to one request";
}

TEST_F(Locator, RequestsOneAfterAnotherAndAStartThatJoinsOneUnderWay)
{
    StartService();
    StartLocator();
    // This call succeeds but opens no request of its own: both calls together must yield one
    // answer, which the quiet wait below checks.
    ASSERT_EQ(fLocator->Start(), B_OK); // while the first is under way
    Answer answer = fAnswers.Next();
    ASSERT_EQ(answer.what, kMsgLocated) << answer.text;
    EXPECT_DOUBLE_EQ(answer.latitude, 45.7485);
    EXPECT_EQ(fAnswers.Next(kQuiet).what, 0u) << "two answers to one request";
    // The same locator asks again, on its connection and GeoClue's client.
    ASSERT_EQ(fService->WaitForEvent("stop"), "stop");
    // The stop was awaited first so that the earlier request is over. Otherwise this call might
    // join that one and bring no answer.
    ASSERT_EQ(fLocator->Start(), B_OK);
    answer = fAnswers.Next();
    ASSERT_EQ(answer.what, kMsgLocated) << answer.text;
    EXPECT_DOUBLE_EQ(answer.longitude, 4.8467);
}

TEST_F(Locator, ALocationWithoutCoordinatesIsPassedOverForTheNextOne)
{
    StartService({"--no-position", "--fix=-23.5475,-46.6361,3000"});
    StartLocator();
    Answer answer = fAnswers.Next();
    ASSERT_EQ(answer.what, kMsgLocated) << answer.text;
    EXPECT_DOUBLE_EQ(answer.latitude, -23.5475);
    EXPECT_DOUBLE_EQ(answer.longitude, -46.6361);
}

// Each way of not finding the position is told in its own words, once.
TEST_F(Locator, NoServiceARefusalAndNoFixAreSaidInWords)
{
    const struct {
        const char* name;
        std::vector<std::string> service;
        bool withService; // false: nobody owns GeoClue's name
        WLocateFailure reason;
        bool stopped; // the client was started, and is stopped again
    } cases[] = {
        {"refused", {"--refuse"}, true, WLocateFailure::Refused, true},
        {"never answers", {"--silent"}, true, WLocateFailure::NoFix, true},
        {"no GeoClue", {}, false, WLocateFailure::NoService, false},
        // Signals of anybody but GeoClue do not count.
        {"an impostor", {"--impostor"}, true, WLocateFailure::NoFix, true},
    };
    // In microseconds, so 0.4 seconds. Two of the cases end only when the limit runs out, and with
    // the default limit each would take ten seconds.
    constexpr bigtime_t kLimit = 400000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withService)
            StartService(c.service);
        // Read before the locator starts, so the measured time includes the whole limit and cannot
        // come out shorter than it.
        auto started = std::chrono::steady_clock::now();
        StartLocator(kLimit);
        Answer answer = fAnswers.Next();
        ASSERT_EQ(answer.what, kMsgLocateFailed);
        EXPECT_EQ(answer.reason, int32(c.reason));
        EXPECT_EQ(answer.text, locate_failure_text(c.reason, kLimit));
        EXPECT_FALSE(answer.text.empty());
        // Only a missing fix is decided by the clock. A refusal or an absent service may be told
        // at once, so no least time holds for them.
        if (c.reason == WLocateFailure::NoFix) {
            EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
        }
        // Without a service fService is null, so this wait must stay behind the flag.
        if (c.stopped) {
            EXPECT_EQ(fService->WaitForEvent("stop"), "stop");
        }
        EXPECT_EQ(fAnswers.Next(kQuiet).what, 0u) << "a second answer to one request";
        // The bus lives on through all the cases. Service and locator must go here so that the "no
        // GeoClue" case finds the name without an owner and each case starts with a new locator.
        fLocator.reset();
        fService.reset();
    }
}

TEST(LocatorWithoutBus, NoSystemBusIsNoService)
{
    TempDir dir;
    // The directory is new and holds no file of that name, so connecting to the bus must fail. The
    // fixture is not used here because it would start a bus.
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.File("none")).c_str());
    Answers answers;
    WLocator locator(answers.Target());
    ASSERT_EQ(locator.Start(), B_OK);
    Answer answer = answers.Next();
    ASSERT_EQ(answer.what, kMsgLocateFailed);
    EXPECT_EQ(answer.reason, int32(WLocateFailure::NoService));
}

TEST_F(Locator, DestroyedWhileWaitingItReturnsAtOnceAndPostsNothing)
{
    StartService({"--silent"});
    StartLocator();
    // Makes sure that the locator is really waiting for a fix when it is destroyed, not still
    // setting up its client.
    ASSERT_EQ(fService->WaitForEvent("start"), "start nimbolo 4");
    auto before = std::chrono::steady_clock::now();
    fLocator.reset();
    // The default limit is ten seconds, so ending within two shows that the destructor did not sit
    // out the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(fAnswers.Next(kQuiet).what, 0u);
}

TEST(LocateFailureText, NoFixNamesTheLimitInWholeSeconds)
{
    EXPECT_NE(locate_failure_text(WLocateFailure::NoFix, kLocateTimeout).find("10 seconds"),
              std::string::npos);
    // 400000 microseconds are 0.4 seconds; the text rounds up to 1 and does not say 0.
    EXPECT_NE(locate_failure_text(WLocateFailure::NoFix, 400000).find("1 second"),
              std::string::npos);
    EXPECT_NE(locate_failure_text(WLocateFailure::NoService, 0),
              locate_failure_text(WLocateFailure::Refused, 0));
}
