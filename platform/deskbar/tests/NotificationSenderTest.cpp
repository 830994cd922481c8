// SPDX-License-Identifier: GPL-3.0-or-later
// The notification sender on a private session bus with the stand-in
// notification server (notification_server.py): the Notify call's every
// argument as the server reads it, the body escaped for a server that
// reads markup only; what becomes of a notification without a session
// bus, without a server, and with a server that refuses, answers late or
// oddly, or never answers (bounded, and the sender goes away at once); a
// server that comes later is announced.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "deskbar/NotificationSender.h"
#include "deskbar/tests/BusTestSupport.h"
#include "storage/tests/TempDir.h"
#include "support/Errors.h"

using namespace deskbar;
using namespace test;

namespace
{

// An upper bound, not a delay: a wait ends as soon as its condition holds, so a passing test does
// not spend the ten seconds.
constexpr auto kWait = std::chrono::seconds(10);

// The stand-in server, with its options.
std::unique_ptr<StandInPeer> start_server(const std::vector<std::string>& options = {})
{
    // The options follow the script's path, so Python hands them to the script instead of taking
    // "--markup" or "--hang" as its own.
    std::vector<std::string> args{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_NOTIFICATION_SERVER};
    args.insert(args.end(), options.begin(), options.end());
    return std::make_unique<StandInPeer>(args, std::vector<std::string>{"notify ", "capabilities"});
}

// What the sender answered, as its thread tells it.
class Answers
{
public:
    struct Answer {
        uint64 ticket;
        NotifyOutcome outcome;
        uint32 serverId;
    };

    // The callback holds a bare pointer to this object, so the Answers must outlive the sender
    // that was given it. It runs on the sender's thread, hence the lock.
    NotificationSender::Done Done()
    {
        return [this](uint64 ticket, NotifyOutcome outcome, uint32 serverId) {
            std::lock_guard<std::mutex> lock(fLock);
            fAnswers.push_back({ticket, outcome, serverId});
            fChanged.notify_all();
        };
    }
    std::function<void()> ServerCame()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(fLock);
            fServers++;
            fChanged.notify_all();
        };
    }
    // The answer to `ticket`, once it came.
    std::optional<Answer> WaitFor(uint64 ticket, std::chrono::milliseconds wait = kWait)
    {
        std::unique_lock<std::mutex> lock(fLock);
        std::optional<Answer> found;
        // The predicate is tested under the lock before the first wait, so an answer that came
        // before this call is found as well. Answers are never removed: a ticket used twice in one
        // test would match the old answer at once.
        fChanged.wait_for(lock, wait, [&] {
            for (const Answer& answer : fAnswers) {
                if (answer.ticket == ticket)
                    found = answer;
            }
            return found.has_value();
        });
        return found;
    }
    bool WaitForServer()
    {
        std::unique_lock<std::mutex> lock(fLock);
        // fServers is never set back, so after the first announcement a later call returns true at
        // once.
        return fChanged.wait_for(lock, kWait, [&] { return fServers > 0; });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fAnswers.size();
    }

private:
    // Guards fAnswers and fServers, which the sender's callbacks write and the test's thread
    // reads.
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<Answer> fAnswers;
    int fServers = 0;
};

// These strings come back in the expected calls below: the first as the application's name, the
// second as the icon, the third as the desktop-entry hint.
const NotificationSource kSource{"Nimbolo", "weather-severe-alert", "nimbolo"};

class Notifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fBus = std::make_unique<PrivateBus>(fDir.Path());
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
    }
    void TearDown() override
    {
        // The sender goes first, since its callbacks and its connection lean on the others, and
        // the bus goes last. A test may have reset some of these itself; resetting an empty
        // pointer does nothing.
        fSender.reset();
        fServer.reset();
        fBus.reset();
    }
    // An ASSERT in a helper ends only the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test too. Start() has to succeed even where no bus can be reached; that shows
    // later, in the outcome of a Send.
    void StartSender(bigtime_t timeout = kNotifyTimeout)
    {
        fSender = std::make_unique<NotificationSender>(kSource, fAnswers.Done(),
                                                       fAnswers.ServerCame(), timeout);
        ASSERT_EQ(fSender->Start(), B_OK);
    }
    void StartServer(const std::vector<std::string>& options = {})
    {
        fServer = start_server(options);
        ASSERT_TRUE(fServer->ok()) << "the stand-in notification server did not start";
    }

    // Members are destroyed in reverse order, so even without TearDown the sender would go before
    // the answers it reports to, and the bus before its directory.
    TempDir fDir;
    std::unique_ptr<PrivateBus> fBus;
    std::unique_ptr<StandInPeer> fServer;
    Answers fAnswers;
    std::unique_ptr<NotificationSender> fSender;
};

TEST_F(Notifications, NotifyCarriesTheTextsUrgencyAndHintsAndTheBodyIsEscapedForMarkupOnly)
{
    struct Case {
        std::vector<std::string> options;
        Notification notification;
        const char* call; // as the server prints it
    };
    const Case cases[] = {
        {{},
         {"Winter Storm Warning",
          "Snow & <ice> until 10 AM",
          NotificationUrgency::Critical,
          0,
          {},
          {}},
         "notify Nimbolo|0|weather-severe-alert|Winter Storm Warning|Snow & <ice> until 10 "
         "AM||desktop-entry=s:nimbolo,urgency=y:2|-1"},
        {{"--markup"},
         {"Winter Storm Warning",
          "Snow & <ice> until 10 AM",
          NotificationUrgency::Critical,
          0,
          {},
          {}},
         "notify Nimbolo|0|weather-severe-alert|Winter Storm Warning|Snow &amp; &lt;ice&gt; "
         "until 10 AM||desktop-entry=s:nimbolo,urgency=y:2|-1"},
        {{"--markup"},
         {"Wind Advisory", "Gusts to 45 mph", NotificationUrgency::Low, 7, {}, {}},
         "notify Nimbolo|7|weather-severe-alert|Wind Advisory|Gusts to 45 "
         "mph||desktop-entry=s:nimbolo,urgency=y:0|-1"},
        {{"--markup"},
         {"Flood \xff Watch",
          std::string("Bad \xc3 UTF-8\0 here", 17),
          NotificationUrgency::Normal,
          0,
          {},
          {}},
         "notify Nimbolo|0|weather-severe-alert|Flood \xef\xbf\xbd Watch|Bad \xef\xbf\xbd UTF-8 "
         "here||desktop-entry=s:nimbolo,urgency=y:1|-1"},
        {{},
         {"Flood Watch", "Line one\nLine two", NotificationUrgency::Normal, 0, {}, {}},
         "notify Nimbolo|0|weather-severe-alert|Flood Watch|Line one\\nLine "
         "two||desktop-entry=s:nimbolo,urgency=y:1|-1"},
        // An icon of its own, and a picture.
        {{},
         {"Flood Watch",
          "Coast",
          NotificationUrgency::Normal,
          0,
          "nimbolo-alert-moderate",
          {2, 2, std::vector<uint8>(16, 0x80)}},
         "notify Nimbolo|0|nimbolo-alert-moderate|Flood Watch|Coast||desktop-entry=s:nimbolo,"
         "image-data=image:2x2,8,1,8,4,whole,urgency=y:1|-1"},
        // A picture whose data does not match its size is not sent.
        {{},
         {"Flood Watch", "Coast", NotificationUrgency::Normal, 0, {}, {2, 2, {1, 2, 3}}},
         "notify Nimbolo|0|weather-severe-alert|Flood Watch|Coast||desktop-entry=s:nimbolo,"
         "urgency=y:1|-1"},
    };
    uint64 ticket = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_NO_FATAL_FAILURE(StartServer(c.options));
        ASSERT_NO_FATAL_FAILURE(StartSender());
        // Two in a row: both go out, in their order, the capabilities
        // asked once.
        fSender->Send(++ticket, c.notification);
        fSender->Send(++ticket, c.notification);
        EXPECT_EQ(fServer->WaitForEvent("capabilities"), "capabilities");
        EXPECT_EQ(fServer->WaitForEvent("notify "), c.call);
        EXPECT_EQ(fServer->WaitForEvent("notify "), c.call);
        for (uint64 one : {ticket - 1, ticket}) {
            std::optional<Answers::Answer> answer = fAnswers.WaitFor(one);
            ASSERT_TRUE(answer.has_value()) << "no answer to " << one;
            EXPECT_EQ(answer->outcome, NotifyOutcome::Shown);
            EXPECT_NE(answer->serverId, 0u);
        }
        EXPECT_EQ(fServer->WaitForEvent("capabilities", std::chrono::milliseconds(100)), "");
        fSender.reset();
        fServer.reset();
    }
}

// What became of a notification, in bounded time: not sent without a bus
// or a server; refused only by an error the server answers; shown once
// the server was sent it, however late or oddly it answers (a server
// shows a notification before it answers).
TEST_F(Notifications, TheOutcomeComesInBoundedTimeAndOnlyAnErrorIsARefusal)
{
    enum class Peer { NoBus, NoServer, Server };
    struct Case {
        const char* what;
        Peer peer;
        std::vector<std::string> options;
        NotifyOutcome outcome;
        bool id; // the answer carries the server's id
    };
    const Case cases[] = {
        {"no session bus", Peer::NoBus, {}, NotifyOutcome::NoServer, false},
        {"no server on the bus", Peer::NoServer, {}, NotifyOutcome::NoServer, false},
        {"a server that refuses", Peer::Server, {"--refuse"}, NotifyOutcome::Refused, false},
        {"a server that never answers", Peer::Server, {"--hang"}, NotifyOutcome::Shown, false},
        {"an answer after the time-out",
         Peer::Server,
         {"--slow=1000"},
         NotifyOutcome::Shown,
         false},
        {"an answer that is no id", Peer::Server, {"--wrong-id"}, NotifyOutcome::Shown, false},
        {"an answer in time", Peer::Server, {"--slow=50"}, NotifyOutcome::Shown, true},
    };
    uint64 ticket = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string address = fBus->address();
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        std::string runtimeDir = runtime != nullptr ? runtime : "";
        // Neither a bus address nor a runtime directory with the user's bus.
        if (c.peer == Peer::NoBus) {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            unsetenv("XDG_RUNTIME_DIR");
        }
        if (c.peer == Peer::Server) {
            ASSERT_NO_FATAL_FAILURE(StartServer(c.options));
        }
        ASSERT_NO_FATAL_FAILURE(StartSender(300000));
        fSender->Send(++ticket,
                      {"Winter Storm Warning", "Snow", NotificationUrgency::Critical, 0, {}, {}});
        std::optional<Answers::Answer> answer = fAnswers.WaitFor(ticket);
        ASSERT_TRUE(answer.has_value()) << "no answer";
        EXPECT_EQ(answer->outcome, c.outcome);
        EXPECT_EQ(answer->serverId != 0, c.id);
        if (c.peer == Peer::Server) {
            EXPECT_NE(fServer->WaitForEvent("notify "), "") << "the server was not sent it";
        }
        fSender.reset();
        fServer.reset();
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        if (runtime != nullptr)
            setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    }
}

// Whether it waits for the capabilities or for the notification's answer,
// the sender goes at once, and tells which notification had been sent.
TEST_F(Notifications, TheSenderGoesAtOnceWhileAServerKeepsItsCallUnanswered)
{
    struct Case {
        const char* what;
        const char* option;
        const char* awaited; // the server's last event before the sender goes
        bool sent;
    };
    const Case cases[] = {
        {"the capabilities unanswered", "--hang", "capabilities", false},
        {"the notification unanswered", "--slow=600000", "notify ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartServer({c.option}));
        // A time-out far beyond the test's patience.
        ASSERT_NO_FATAL_FAILURE(StartSender(600 * 1000000LL));
        fSender->Send(1,
                      {"Winter Storm Warning", "Snow", NotificationUrgency::Critical, 0, {}, {}});
        ASSERT_NE(fServer->WaitForEvent(c.awaited), "");
        auto before = std::chrono::steady_clock::now();
        fSender->Stop();
        auto took = std::chrono::steady_clock::now() - before;
        EXPECT_LT(took, std::chrono::seconds(2)) << "the sender waited for the server";
        EXPECT_EQ(fAnswers.Count(), 0u);
        EXPECT_EQ(fSender->WasSentUnanswered(1), c.sent);
        EXPECT_FALSE(fSender->WasSentUnanswered(2));
        fSender.reset();
        fServer.reset();
    }
}

TEST_F(Notifications, AServerThatComesLaterIsAnnouncedAndTakesTheNotification)
{
    ASSERT_NO_FATAL_FAILURE(StartSender());
    fSender->Send(1, {"Winter Storm Warning", "Snow", NotificationUrgency::Critical, 0, {}, {}});
    std::optional<Answers::Answer> first = fAnswers.WaitFor(1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->outcome, NotifyOutcome::NoServer);

    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_TRUE(fAnswers.WaitForServer()) << "the server's coming was not announced";
    fSender->Send(2, {"Winter Storm Warning", "Snow", NotificationUrgency::Critical, 0, {}, {}});
    std::optional<Answers::Answer> second = fAnswers.WaitFor(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->outcome, NotifyOutcome::Shown);
    EXPECT_FALSE(fServer->WaitForEvent("notify ").empty());
}

TEST_F(Notifications, ABusThatGoesAwayCountsAsNoServer)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartSender());
    fSender->Send(1, {"Winter Storm Warning", "Snow", NotificationUrgency::Critical, 0, {}, {}});
    std::optional<Answers::Answer> first = fAnswers.WaitFor(1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->outcome, NotifyOutcome::Shown);

    fServer.reset();
    fBus.reset();
    fSender->Send(2, {"Winter Storm Warning", "Snow", NotificationUrgency::Critical, 0, {}, {}});
    std::optional<Answers::Answer> second = fAnswers.WaitFor(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->outcome, NotifyOutcome::NoServer);
}

// Work given for later runs on the sender's thread once its delay is over,
// the soonest first, without holding up work posted meanwhile; what is
// still to come when the sender stops never runs.
TEST_F(Notifications, DelayedWorkRunsInTheOrderItIsDueAndNotAfterStop)
{
    ASSERT_NO_FATAL_FAILURE(StartSender());
    std::mutex lock;
    std::condition_variable ran;
    std::vector<std::pair<std::string, std::chrono::steady_clock::duration>> done;
    auto start = std::chrono::steady_clock::now();
    auto note = [&](const char* what) {
        return [&, what] {
            std::lock_guard<std::mutex> hold(lock);
            done.emplace_back(what, std::chrono::steady_clock::now() - start);
            ran.notify_all();
        };
    };
    fSender->PostAfter(300000, note("late"));
    fSender->PostAfter(100000, note("soon"));
    fSender->Post(note("now"));
    fSender->PostAfter(60 * 1000000LL, note("never"));
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(ran.wait_for(hold, kWait, [&] { return done.size() == 3; }))
            << "the delayed work did not run";
        EXPECT_EQ(done[0].first, "now");
        EXPECT_EQ(done[1].first, "soon");
        EXPECT_EQ(done[2].first, "late");
        EXPECT_GE(done[1].second, std::chrono::milliseconds(100));
        EXPECT_GE(done[2].second, std::chrono::milliseconds(300));
    }
    fSender->Stop();
    fSender->PostAfter(0, note("after the end"));
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(done.size(), 3u);
}

} // namespace
