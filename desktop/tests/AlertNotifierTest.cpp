// SPDX-License-Identifier: GPL-3.0-or-later
// The notifications of the alerts shown, on a private session bus with the
// stand-in notification server: each alert once, with its event, headline
// and the urgency of its severity; the same list again sends nothing, nor
// does a new notifier on the same file (a restart); a new alert is sent,
// an Update takes the place of the notification it updates. Without a
// server nothing is sent and nothing is kept, and the alert goes out once
// a server comes; a server that never answers costs a bounded wait. A
// call the server took but answered late or oddly counts as shown; one it
// refused is tried again, with a back-off, when a server comes: a server
// that keeps coming and going gets a bounded number of calls. Two
// notifiers on one file send an alert once between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "deskbar/tests/BusTestSupport.h"
#include "desktop/WAlertNotifier.h"
#include "desktop/WNotifiedAlerts.h"
#include "storage/tests/TempDir.h"
#include "weather/tests/TzGuard.h"
#include "support/Errors.h"

using namespace test;

namespace
{

constexpr time_t kNow = 1767000000;
constexpr bigtime_t kSettle = 10000000;
// Long enough for a call the server answers to come back: a notification
// not there by then was not sent.
constexpr auto kNothingMore = std::chrono::milliseconds(300);

WAlert make_alert(const char* id, const char* event, const char* headline, WAlertSeverity severity,
                  std::vector<std::string> updates = {})
{
    WAlert alert;
    alert.id = id;
    alert.event = event;
    alert.headline = headline;
    alert.severity = severity;
    alert.until = kNow + 3600;
    alert.updates = std::move(updates);
    return alert;
}

const WAlert kStorm = make_alert("urn:storm.1", "Winter Storm Warning",
                                 "Winter Storm Warning until 10 AM", WAlertSeverity::Severe);
const WAlert kWind =
    make_alert("urn:wind.1", "Wind Advisory", "Wind Advisory until 9 PM", WAlertSeverity::Minor);
const WAlert kFlood = make_alert("urn:flood.1", "Flood Watch", "Flood Watch through Friday",
                                 WAlertSeverity::Moderate);
const WAlert kStormUpdate =
    make_alert("urn:storm.2", "Winter Storm Warning", "Winter Storm Warning until noon",
               WAlertSeverity::Extreme, {"urn:storm.1"});

// The server's line for a notification of the alert (its body as the
// notification's body table below has it).
std::string notify_line(const WAlert& alert, int urgency, int replaces = 0)
{
    const char* icon = urgency == 2   ? "nimbolo-alert-severe"
                       : urgency == 1 ? "nimbolo-alert-moderate"
                                      : "nimbolo-alert-minor";
    std::string body;
    for (char c : alert_notification_body(alert, kNow))
        body += c == '\n' ? std::string("\\n") : std::string(1, c);
    return "notify Nimbolo|" + std::to_string(replaces) + "|" + icon + "|" + alert.event + "|" +
           body + "||desktop-entry=s:nimbolo,image-data=image:64x64,256,1,8,4,whole,urgency=y:" +
           std::to_string(urgency) + "|-1";
}

// The body says where and until when, in the user's local time, and then
// the headline; the summary is the event; the icon and its picture are
// milder for a minor or moderate alert than for a severe or extreme one.
TEST(AlertNotification, BodyIsTheAreaAndTimeSpanThenTheHeadlineAndTheIconFollowsTheSeverity)
{
    TzGuard utc("UTC0");
    // kNow is Monday 29 Dec 2025, 9:20 am.
    struct Case {
        const char* what;
        const char* area;
        const char* headline;
        time_t onset;
        time_t until;
        const char* body;
    };
    const Case cases[] = {
        {"ends this morning", "Coastal York", "", 0, 1767002400, "Coastal York, until 10 am today"},
        {"ends at midnight", "Coastal York", "", 0, 1767052800,
         "Coastal York, until midnight Tuesday"},
        {"ends at noon tomorrow, with its headline", "Coastal York",
         "Winter Storm Warning issued December 28 until December 30", 0, 1767096000,
         "Coastal York, until noon Tuesday\nWinter Storm Warning issued December 28 until "
         "December 30"},
        {"begins later", "Coastal York", "", 1767052800 + 1800, 1767182400 + 150 * 60,
         "Coastal York, from 12:30 am Tuesday until 2:30 pm Wednesday"},
        {"ends in more than a week", "Inland York", "", 0, 1767691200,
         "Inland York, until 9:20 am Tue 6 Jan"},
        {"no end", "Inland York", "", 0, 0, "Inland York"},
        {"no area", "", "", 0, 1767002400, "until 10 am today"},
        {"a headline that only repeats the event", "Inland York", "Winter Storm Warning", 0, 0,
         "Inland York"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WAlert alert =
            make_alert("urn:a", "Winter Storm Warning", c.headline, WAlertSeverity::Minor);
        alert.area = c.area;
        alert.onset = c.onset;
        alert.until = c.until;
        EXPECT_EQ(alert_notification_body(alert, kNow), c.body);
        deskbar::Notification notification = alert_notification(alert, kNow);
        EXPECT_EQ(notification.summary, "Winter Storm Warning");
        EXPECT_EQ(notification.body, c.body);
    }

    struct Look {
        WAlertSeverity severity;
        const char* icon;
        deskbar::NotificationUrgency urgency;
    };
    const Look looks[] = {
        {WAlertSeverity::Unknown, "nimbolo-alert-minor", deskbar::NotificationUrgency::Low},
        {WAlertSeverity::Minor, "nimbolo-alert-minor", deskbar::NotificationUrgency::Low},
        {WAlertSeverity::Moderate, "nimbolo-alert-moderate", deskbar::NotificationUrgency::Normal},
        {WAlertSeverity::Severe, "nimbolo-alert-severe", deskbar::NotificationUrgency::Critical},
        {WAlertSeverity::Extreme, "nimbolo-alert-severe", deskbar::NotificationUrgency::Critical},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.icon);
        deskbar::Notification notification =
            alert_notification(make_alert("urn:a", "Flood Watch", "", look.severity), kNow);
        EXPECT_EQ(notification.icon, look.icon);
        EXPECT_EQ(notification.urgency, look.urgency);
        // The picture's middle (the sign's mark) over its fill: the
        // severe one is red, the milder ones yellow or orange, all opaque.
        const deskbar::NotificationImage& image = notification.image;
        ASSERT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4);
        const uint8* fill = &image.rgba[(size_t(image.height) * 3 / 4 * size_t(image.width) +
                                         size_t(image.width) / 4) *
                                        4];
        EXPECT_EQ(fill[3], 255);
        bool red = fill[0] > 200 && fill[1] < 60;
        EXPECT_EQ(red, look.severity >= WAlertSeverity::Severe)
            << int(fill[0]) << "," << int(fill[1]) << "," << int(fill[2]);
    }
}

class AlertNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fBus = std::make_unique<PrivateBus>(fDir.Path());
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
        fPath = fDir.File(kNotifiedAlertsFile);
    }
    void TearDown() override
    {
        fNotifier.reset();
        fServer.reset();
        fBus.reset();
    }
    void StartServer(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_NOTIFICATION_SERVER};
        args.insert(args.end(), options.begin(), options.end());
        fServer = std::make_unique<StandInPeer>(
            args, std::vector<std::string>{"notify ", "capabilities"});
        ASSERT_TRUE(fServer->ok()) << "the stand-in notification server did not start";
    }
    // A new notifier on the file: what a new start of the applet makes.
    std::unique_ptr<WAlertNotifier> MakeNotifier(WNotifyPacing pacing = {})
    {
        auto notifier = std::make_unique<WAlertNotifier>(fPath, pacing);
        EXPECT_EQ(notifier->Start(), B_OK);
        return notifier;
    }
    // The notifications the server got, once the notifier has settled.
    std::vector<std::string> Notified(WAlertNotifier& notifier)
    {
        EXPECT_TRUE(notifier.WaitSettled(kSettle)) << "the notifier did not settle";
        std::vector<std::string> lines;
        for (;;) {
            std::string line = fServer->WaitForEvent("notify ", kNothingMore);
            if (line.empty())
                return lines;
            lines.push_back(line);
        }
    }
    std::vector<std::string> FileIds() const
    {
        std::vector<std::string> ids;
        for (const WNotifiedAlert& alert : WNotifiedFile(fPath).Read())
            ids.push_back(alert.id);
        return ids;
    }

    TempDir fDir;
    std::string fPath;
    std::unique_ptr<PrivateBus> fBus;
    std::unique_ptr<StandInPeer> fServer;
    std::unique_ptr<WAlertNotifier> fNotifier;
};

TEST_F(AlertNotifierTest, EachAlertIsNotifiedOnceAcrossUpdatesAndRestarts)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    struct Step {
        const char* what;
        bool restart; // a new notifier on the same file first
        std::vector<WAlert> shown;
        std::vector<std::string> notified;
    };
    const Step steps[] = {
        {"the first update",
         false,
         {kStorm, kWind},
         {notify_line(kStorm, 2), notify_line(kWind, 0)}},
        {"the same alerts again", false, {kStorm, kWind}, {}},
        {"the same after a restart", true, {kStorm, kWind}, {}},
        {"a new alert", false, {kStorm, kFlood, kWind}, {notify_line(kFlood, 1)}},
        {"one alert ended", false, {kStorm, kFlood}, {}},
        {"an Update of an alert notified before the restart",
         false,
         {kStormUpdate, kFlood},
         {notify_line(kStormUpdate, 2)}},
        {"no alerts", false, {}, {}},
    };
    fNotifier = MakeNotifier();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.restart)
            fNotifier = MakeNotifier();
        fNotifier->Consider(step.shown, kNow);
        EXPECT_EQ(Notified(*fNotifier), step.notified);
    }
    // Those notified are kept for a later start.
    EXPECT_EQ(FileIds(), (std::vector<std::string>{"urn:storm.1", "urn:wind.1", "urn:flood.1",
                                                   "urn:storm.2"}));

    // An Update of an alert notified in this run takes its place.
    const WAlert third =
        make_alert("urn:storm.3", "Winter Storm Warning", "Winter Storm Warning until 2 PM",
                   WAlertSeverity::Severe, {"urn:storm.2", "urn:storm.1"});
    fNotifier->Consider({third}, kNow);
    std::vector<std::string> replaced = Notified(*fNotifier);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].substr(0, replaced[0].find("|nimbolo-alert")), "notify Nimbolo|4")
        << "the update did not replace the notification of urn:storm.2";
}

TEST_F(AlertNotifierTest, WithoutServerNothingIsKeptAndTheAlertGoesOutWhenOneComes)
{
    fNotifier = MakeNotifier();
    fNotifier->Consider({kStorm}, kNow);
    ASSERT_TRUE(fNotifier->WaitSettled(kSettle));
    EXPECT_TRUE(FileIds().empty()) << "an alert not shown counts as notified";

    // The server comes: the alert goes out without another update.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_EQ(fServer->WaitForEvent("notify "), notify_line(kStorm, 2));
    EXPECT_EQ(Notified(*fNotifier), std::vector<std::string>{});
    EXPECT_EQ(FileIds(), std::vector<std::string>{"urn:storm.1"});
}

TEST_F(AlertNotifierTest, AServerThatNeverAnswersCostsABoundedWaitAndIsNotAskedAgain)
{
    // Neither the capabilities nor the notification are answered: the
    // notification goes out as plain text after the first time-out, and
    // counts as shown once it was sent.
    ASSERT_NO_FATAL_FAILURE(StartServer({"--hang"}));
    fNotifier = MakeNotifier({.timeout = 300000});
    fNotifier->Consider({kStorm}, kNow);
    EXPECT_EQ(fServer->WaitForEvent("capabilities"), "capabilities");
    EXPECT_EQ(Notified(*fNotifier), std::vector<std::string>{notify_line(kStorm, 2)})
        << "the silent server was waited for, or not sent the notification";
    EXPECT_EQ(FileIds(), std::vector<std::string>{"urn:storm.1"});
    // Not asked again with every update, nor after a restart.
    fNotifier->Consider({kStorm}, kNow);
    EXPECT_EQ(Notified(*fNotifier), std::vector<std::string>{});
    fNotifier = MakeNotifier({.timeout = 300000});
    fNotifier->Consider({kStorm}, kNow);
    EXPECT_EQ(Notified(*fNotifier), std::vector<std::string>{});

    // A notifier that goes away while it waits for the capabilities does
    // so at once, and gives up the claim of the notification it had not
    // sent yet.
    fNotifier = MakeNotifier({.timeout = 600 * 1000000LL});
    fNotifier->Consider({kWind}, kNow);
    ASSERT_EQ(fServer->WaitForEvent("capabilities"), "capabilities");
    EXPECT_EQ(FileIds(), (std::vector<std::string>{"urn:storm.1", "urn:wind.1"}));
    auto before = std::chrono::steady_clock::now();
    fNotifier.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(FileIds(), std::vector<std::string>{"urn:storm.1"})
        << "the claim of the notification never sent stayed";
}

// A server that shows the notification but answers late, or answers with
// something other than an id, has shown it: the claim stays, and neither
// this start nor the next one sends it again. So does a notification sent
// and still unanswered when the notifier goes.
TEST_F(AlertNotifierTest, ACallTheServerTookCountsAsShownHoweverItIsAnswered)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bigtime_t timeout;
        bool leaveUnanswered; // the notifier goes before the answer
    };
    const Case cases[] = {
        {"an answer after the time-out", {"--slow=1500"}, 300000, false},
        {"an answer of the wrong type", {"--wrong-id"}, deskbar::kNotifyTimeout, false},
        {"no answer before the notifier goes", {"--slow=600000"}, 600 * 1000000LL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(unlink(fPath.c_str()) == 0 || errno == ENOENT, true);
        ASSERT_NO_FATAL_FAILURE(StartServer(c.options));
        fNotifier = MakeNotifier({.timeout = c.timeout});
        fNotifier->Consider({kStorm, kWind}, kNow);
        if (c.leaveUnanswered) {
            EXPECT_EQ(fServer->WaitForEvent("notify "), notify_line(kStorm, 2));
            EXPECT_EQ(fServer->WaitForEvent("notify "), notify_line(kWind, 0));
        } else {
            EXPECT_EQ(Notified(*fNotifier),
                      (std::vector<std::string>{notify_line(kStorm, 2), notify_line(kWind, 0)}));
        }
        // The next start.
        fNotifier = MakeNotifier({.timeout = c.timeout});
        EXPECT_EQ(FileIds(), (std::vector<std::string>{"urn:storm.1", "urn:wind.1"}));
        fNotifier->Consider({kStorm, kWind}, kNow);
        EXPECT_EQ(Notified(*fNotifier), std::vector<std::string>{}) << "notified again";
        fNotifier.reset();
        fServer.reset();
    }
}

// A server that takes the name and drops it again and again, refusing
// every call: each coming is a chance to show what was refused, but the
// tries are spaced out, doubling up to the longest pause; and once a
// server that shows them comes, the alerts go out within that pause.
TEST_F(AlertNotifierTest, AFlappingServerGetsBoundedRetriesAndTheAlertsGoOutAfterIt)
{
    const WNotifyPacing pacing{
        .timeout = deskbar::kNotifyTimeout, .firstRetry = 200000, .lastRetry = 800000};
    ASSERT_NO_FATAL_FAILURE(StartServer({"--flap=100"}));
    fNotifier = MakeNotifier(pacing);
    fNotifier->Consider({kStorm, kWind}, kNow);
    // Four seconds of a name that comes every 200 ms: twenty comings.
    // Tries at 0, 0.2, 0.6, 1.4, 2.2, 3.0 and 3.8 s at most (a try goes
    // out with the next coming once its pause is over): seven rounds of
    // two calls.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int calls = 0;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || fServer->WaitForEvent("notify ", left).empty())
            break;
        calls++;
    }
    EXPECT_GE(calls, 2);
    EXPECT_LE(calls, 14) << "the retries were not spaced out";
    // A call still on its way when the time was up is refused in a moment.
    EXPECT_TRUE(eventually([&] { return FileIds().empty(); }, std::chrono::milliseconds(3000)))
        << "a refused notification kept its claim";

    // A server that shows them.
    fServer.reset();
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::vector<std::string> lines;
    for (int i = 0; i < 2; i++)
        lines.push_back(fServer->WaitForEvent("notify ", std::chrono::milliseconds(3000)));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{notify_line(kWind, 0), notify_line(kStorm, 2)}));
    EXPECT_EQ(Notified(*fNotifier), std::vector<std::string>{});
    EXPECT_EQ(FileIds(), (std::vector<std::string>{"urn:storm.1", "urn:wind.1"}));
}

// The file as a link, a FIFO or a directory: a link is followed (what is
// notified is remembered in the file it leads to, and the link stays);
// anything else is left alone, one line on standard error says that
// notifications cannot be remembered, once, and each alert is notified
// once in the run.
TEST_F(AlertNotifierTest, TheFileAsALinkIsFollowedAndAsAFifoOrDirectoryLeftAloneWithOneLine)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    struct Case {
        const char* what;
        std::function<void()> make;
        bool remembered;
        const char* said; // the line on standard error after the path; "" for none
    };
    const std::string target = fDir.File("elsewhere");
    const Case cases[] = {
        {"a link", [&] { ASSERT_EQ(symlink(target.c_str(), fPath.c_str()), 0); }, true, ""},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(fPath.c_str(), 0600), 0); }, false,
         " is a named pipe (FIFO): notifications cannot be remembered\n"},
        {"a directory", [&] { ASSERT_EQ(mkdir(fPath.c_str(), 0700), 0); }, false,
         " is a directory: notifications cannot be remembered\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream(target, std::ios::trunc);
        }
        ASSERT_NO_FATAL_FAILURE(c.make());
        struct stat before;
        ASSERT_EQ(lstat(fPath.c_str(), &before), 0);
        for (int start = 0; start < 2; start++) {
            testing::internal::CaptureStderr();
            fNotifier = MakeNotifier();
            fNotifier->Consider({kStorm, kWind}, kNow);
            std::vector<std::string> first = Notified(*fNotifier);
            fNotifier->Consider({kStorm, kWind}, kNow);
            std::vector<std::string> again = Notified(*fNotifier);
            fNotifier.reset();
            std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(first.size(), c.remembered && start > 0 ? 0u : 2u) << "start " << start;
            EXPECT_EQ(again, std::vector<std::string>{}) << "notified twice in one run";
            EXPECT_EQ(said, c.said[0] == '\0' ? "" : "nimbolo: " + fPath + c.said);
        }
        struct stat after;
        ASSERT_EQ(lstat(fPath.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the path was replaced";
        if (c.remembered) {
            EXPECT_EQ(WNotifiedFile(target).Read().size(), 2u) << "the link's file holds nothing";
        }
        ASSERT_EQ(S_ISDIR(after.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str()), 0);
    }
}

TEST_F(AlertNotifierTest, TwoCopiesOnOneFileNotifyAnAlertOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    fNotifier = MakeNotifier();
    std::unique_ptr<WAlertNotifier> other = MakeNotifier();
    fNotifier->Consider({kStorm, kWind}, kNow);
    other->Consider({kStorm, kWind}, kNow);
    ASSERT_TRUE(other->WaitSettled(kSettle));
    std::vector<std::string> lines = Notified(*fNotifier);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{notify_line(kWind, 0), notify_line(kStorm, 2)}));
}

// The notifications as dunst, a notification server Debian ships, takes
// them (`dunst -print` writes each one's fields): the event as the
// summary, the area and time span first in the body, a picture of its own
// (dunst finds no weather-severe-alert in the icon themes it is given)
// with the name of the milder or the severe one, and the urgency.
TEST(AlertNotifierDunst, DunstShowsTheSummaryBodyPictureAndUrgency)
{
    ASSERT_TRUE(program_exists("dunst")) << "dunst is not installed (tools/install-deps)";
    TempDir dir;
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.failure();
    PrivateBus bus(dir.Path());
    ASSERT_TRUE(bus.ok()) << bus.failure();
    std::string printed = dir.File("dunst.out");
    std::string display = xvfb.display();
    std::string config = dir.File("dunstrc"); // none: dunst's own defaults
    {
        std::ofstream(config) << "[global]\n";
    }
    pid_t dunst = -1;
    {
        std::vector<std::string> env{"DISPLAY=" + display,
                                     "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                                     "XDG_CONFIG_HOME=" + dir.Path(), "HOME=" + dir.Path()};
        std::vector<char*> envp;
        for (std::string& one : env)
            envp.push_back(one.data());
        envp.push_back(nullptr);
        const char* argv[] = {"dunst", "-config", config.c_str(), "-print", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, printed.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(
            posix_spawnp(&dunst, "dunst", &actions, nullptr, const_cast<char**>(argv), envp.data()),
            0);
        posix_spawn_file_actions_destroy(&actions);
    }
    struct Reap {
        pid_t* pid;
        ~Reap() { stop_child(pid); }
    } reap{&dunst};
    std::string answer;
    ASSERT_TRUE(eventually([&] {
        return run_program({"dbus-send", "--session", "--print-reply",
                            "--dest=org.freedesktop.Notifications",
                            "/org/freedesktop/Notifications",
                            "org.freedesktop.Notifications.GetServerInformation"},
                           &answer) == 0;
    })) << "dunst did not take the bus name";

    TzGuard utc("UTC0");
    WAlert storm = make_alert("urn:storm.1", "Winter Storm Warning",
                              "Winter Storm Warning issued December 28", WAlertSeverity::Severe);
    storm.area = "Coastal York";
    storm.until = 1767096000; // noon on Tuesday
    WAlert wind = make_alert("urn:wind.1", "Wind Advisory", "", WAlertSeverity::Minor);
    wind.area = "Inland York";
    wind.until = 0;
    WAlertNotifier notifier(dir.File(kNotifiedAlertsFile));
    ASSERT_EQ(notifier.Start(), B_OK);
    notifier.Consider({storm, wind}, kNow);
    ASSERT_TRUE(notifier.WaitSettled(kSettle));

    // Two blocks of fields, "\tname: value" each.
    std::string text;
    ASSERT_TRUE(eventually([&] {
        std::ifstream in(printed);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
        return std::count(text.begin(), text.end(), '}') >= 2;
    })) << "dunst printed no notifications: "
        << text;
    struct Expect {
        const char* summary;
        const char* body;
        const char* icon;
        const char* urgency;
    };
    const Expect expected[] = {
        {"Winter Storm Warning",
         "Coastal York, until noon Tuesday\nWinter Storm Warning issued December 28",
         "nimbolo-alert-severe", "CRITICAL"},
        {"Wind Advisory", "Inland York", "nimbolo-alert-minor", "LOW"},
    };
    size_t at = 0;
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.summary);
        size_t start = text.find("summary: '" + std::string(e.summary) + "'", at);
        ASSERT_NE(start, std::string::npos) << text;
        std::string block = text.substr(start, text.find('}', start) - start);
        EXPECT_NE(block.find("body: '" + std::string(e.body) + "'"), std::string::npos) << block;
        EXPECT_NE(block.find("icon: '" + std::string(e.icon) + "'"), std::string::npos) << block;
        EXPECT_NE(block.find("raw_icon set: true"), std::string::npos) << block;
        EXPECT_NE(block.find("urgency: " + std::string(e.urgency)), std::string::npos) << block;
        // The summary is not said again as the body's beginning.
        EXPECT_EQ(block.find("body: '" + std::string(e.summary)), std::string::npos) << block;
        at = start;
    }
}

} // namespace
