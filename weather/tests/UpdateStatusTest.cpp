// SPDX-License-Identifier: GPL-3.0-or-later
// The status an update leaves in the record, the pauses between attempts
// and the timing of updates, against services on loopback and on a clock
// of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/syscall.h>

#include "http/tests/Peers.h"
#include "weather/tests/FakeClock.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace
{

// Drives a weather record through updates against scripted services and a fake clock, and checks
// the status, the pauses and the messages that result. Each test builds its own FakeService,
// points the preferences at its port, calls Update and waits with Finish or WaitForFailure before
// it checks the outcome. On an Instant clock the pauses run through by themselves and are measured
// from the times of the report requests. On a Hold clock the thread stays in its pause until the
// test advances time or calls Update again.
constexpr char kSeattle[] = "KSEA 272153Z 19014G24KT 6SM -RA BR BKN014 OVC025 09/07 A2967 RMK AO2";
// A range of zones, 555 to 558. WAZ558 lies inside it and WAZ501 does not, which the forecast test
// relies on.
constexpr char kSeattleZone[] = "WAZ555>558-280000-";

bool is_report(const std::string& target)
{
    return target.find("mgetmetar") != std::string::npos;
}

// Turns a wall time in microseconds into the date form of HTTP headers, in UTC: zero gives Thu, 01
// Jan 1970 00:00:00 GMT. Fractions of a second are dropped.
std::string http_date(bigtime_t wall)
{
    time_t seconds = time_t(wall / kSecond);
    tm when;
    gmtime_r(&seconds, &when);
    char text[64];
    strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &when);
    return text;
}

class UpdateStatus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(update_thread_running()) << "an update thread of another test still runs";
        Make(FakeClock::Mode::Instant);
    }
    void TearDown() override
    {
        view.Watch(nullptr);
        record.reset();
        EXPECT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the update thread did not end";
    }

    // Gives the test a fresh record and clock, so no failure count carries over from the case
    // before; the preferences stay as they were. The view lets go of the old record before that is
    // destroyed.
    void Make(FakeClock::Mode mode)
    {
        view.Watch(nullptr);
        record.reset();
        // A thread the old record stopped may still be on its way out (the
        // destructor does not wait for it to end); while its name is taken,
        // the new record's Update would count as one already running.
        ASSERT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the stopped update thread did not end";
        // NoteReportRequest reads this pointer while the service answers, so it is replaced only
        // when no update thread is left to make requests.
        clock = std::make_shared<FakeClock>(mode);
        record = std::make_unique<WWeather>(&prefs, &view);
        record->SetClock(clock);
        // As the view does with each message.
        record->updating = false;
        view.Watch(record.get());
    }

    void Finish()
    {
        ASSERT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the update thread did not end";
        ASSERT_TRUE(view.Drain());
    }

    // Reads the record under its lock.
    template <typename Read>
    auto Locked(Read read)
    {
        EXPECT_EQ(record->sem.get(), B_OK);
        auto result = read(*record);
        record->sem.rel();
        return result;
    }
    std::string Line()
    {
        return Locked([](WWeather& w) {
            char text[kStatusLineSize];
            w.GetStatusStr(text, sizeof(text));
            return std::string(text);
        });
    }
    // Waits until an attempt has failed and the thread pauses.
    bool WaitForFailure()
    {
        // The status must have left Fetching and the thread reached its pause. On a held clock
        // both then stay put for the checks that follow.
        return eventually(
            [&] {
                return Locked([](WWeather& w) {
                           return w.status.code != WStatusCode::Fetching && !w.status.attempting;
                       }) &&
                       control_stage(*record) == WUpdateControl::Stage::Pausing;
            },
            10000ms);
    }

    // The fake boot time at each report request of the service.
    std::vector<bigtime_t> ReportTimes()
    {
        std::lock_guard lock(fTimesMutex);
        return fTimes;
    }
    void NoteReportRequest(const std::string& method, const std::string& target)
    {
        if (is_report(target) && method == "GET") {
            std::lock_guard lock(fTimesMutex);
            fTimes.push_back(clock->Now().boot);
        }
    }
    // Differences of neighbouring times in whole seconds: 0, 2 s and 6 s give 2 and 4. Fewer than
    // two times give an empty list.
    static std::vector<bigtime_t> Gaps(const std::vector<bigtime_t>& times)
    {
        std::vector<bigtime_t> gaps;
        for (size_t i = 1; i < times.size(); i++)
            gaps.push_back((times[i] - times[i - 1]) / kSecond);
        return gaps;
    }

    WPrefs prefs{WPrefsStorage::MemoryOnly};
    TestView view;
    std::shared_ptr<FakeClock> clock;
    std::unique_ptr<WWeather> record;
    std::mutex fTimesMutex;
    std::vector<bigtime_t> fTimes;
};

// The headers go into the reply as passed, so each header line must bring its own CRLF.
Reply answering(int status, const std::string& headers = "", const std::string& body = "")
{
    Reply reply;
    reply.status = status;
    reply.headers = headers;
    reply.body = body;
    return reply;
}

Reply resetting()
{
    Reply reply;
    reply.reset = true;
    return reply;
}

Reply seattle(const std::string& target)
{
    Reply reply;
    reply.body =
        is_report(target) ? metar_page(kSeattle) : forecast_page(kSeattleZone, ".TODAY...Rain.");
    return reply;
}

} // namespace

// Each case lets as many report requests fail as it lists gaps, and the next one succeeds: 9
// failures make 10 requests and so 9 gaps. The limit replaces a doubled value that would pass it:
// at 1 minute, 32 s is followed by 60 and not 64.
TEST_F(UpdateStatus, PausesDoubleUpToTheUpdateFrequencyAndStartOverAfterASuccess)
{
    const struct {
        int32 minutes; // opUpdateSpeed
        std::vector<bigtime_t> gaps;
    } cases[] = {
        {1, {2, 4, 8, 16, 32, 60, 60, 60, 60}},
        {15, {2, 4, 8, 16, 32, 64, 128, 256, 512, 900, 900}},
        // Without timed updates, up to five minutes.
        {0, {2, 4, 8, 16, 32, 64, 128, 256, 300, 300}},
    };
    for (const auto& c : cases) {
        Make(FakeClock::Mode::Instant);
        {
            std::lock_guard lock(fTimesMutex);
            fTimes.clear();
        }
        // Declared before the service, whose handler holds a reference to it, and so destroyed
        // after it.
        std::atomic<size_t> failures{c.gaps.size()};
        FakeService service([&](const std::string& method, const std::string& target) {
            NoteReportRequest(method, target);
            Reply reply = seattle(target);
            // The check for more than zero also keeps the unsigned count from wrapping round on
            // the successful attempt.
            if (is_report(target) && failures > 0) {
                failures--;
                reply.reset = true;
            }
            return reply;
        });
        use_service(prefs, service.Port(), "KSEA", "WAZ558");
        prefs.opUpdateSpeed = c.minutes;
        record->Update();
        Finish();
        EXPECT_EQ(Gaps(ReportTimes()), c.gaps) << c.minutes << " min";
        EXPECT_EQ(record->status.code, WStatusCode::Observed);
        EXPECT_EQ(record->status.failures, 0);
        EXPECT_EQ(record->temp, 9);
        // Long pauses are waited out in slices, so the thread looks at the clocks in between; a
        // single wait of 900 s could not notice a clock jump.
        for (bigtime_t wait : clock->Waits())
            EXPECT_LE(wait, kPauseSlice) << "a wait longer than a slice of the pause";

        // The next update starts over at 2 seconds.
        failures = 1;
        {
            std::lock_guard lock(fTimesMutex);
            fTimes.clear();
        }
        record->Update();
        Finish();
        EXPECT_EQ(Gaps(ReportTimes()), std::vector<bigtime_t>{2}) << c.minutes << " min";
    }
}

// The failures go on counting beneath what the service asks for. The first two pauses would be 2
// and 4 s and become 120 and 600; the third stays 8 s because 1 s is shorter; the fourth is 16 s
// because the header of a 500 has no say.
TEST_F(UpdateStatus, RetryAfterOnABusyServiceIsHonoured)
{
    std::atomic<int> attempt{0};
    FakeService service([&](const std::string& method, const std::string& target) {
        NoteReportRequest(method, target);
        Reply reply = seattle(target);
        if (!is_report(target))
            return reply;
        switch (attempt++) {
        case 0:
            reply.status = 503;
            reply.headers = "Retry-After: 120\r\n";
            break;
        case 1: // as a date, ten minutes ahead
            reply.status = 429;
            // Reckoned from the fake wall clock, the one the record was given, and not from the
            // machine's.
            reply.headers = "Retry-After: " + http_date(clock->Now().wall + 600 * kSecond) + "\r\n";
            break;
        case 2: // shorter than the pause it would be anyway
            reply.status = 503;
            reply.headers = "Retry-After: 1\r\n";
            break;
        case 3: // only 429 and 503 ask to wait
            reply.status = 500;
            reply.headers = "Retry-After: 3000\r\n";
            break;
        default:
            break;
        }
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    record->Update();
    Finish();
    EXPECT_EQ(Gaps(ReportTimes()), (std::vector<bigtime_t>{120, 600, 8, 16}));
    EXPECT_EQ(record->temp, 9);
}

// Each case has either a reply for the fake service or a URL that leads past it. The clock is
// held, so the pause named in the line does not run down before it is read.
TEST_F(UpdateStatus, TheStatusLineOfEachFailure)
{
    peers::TempDir dir;
    // A throw-away self-signed certificate, and a service that uses it.
    std::string cert = dir.Path() + "/cert.pem";
    std::string key = dir.Path() + "/key.pem";
    // The certificate names the very address that is asked, so the lack of a known signer is what
    // remains to complain of. -nodes leaves the key without a passphrase, so the service can start
    // unattended.
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                       "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                       key + " -out " + cert + " >" + dir.Path() + "/openssl.log 2>&1";
    ASSERT_EQ(system(make.c_str()), 0) << peers::read_file(dir.Path() + "/openssl.log");
    uint16 tlsPort = peers::free_port();
    peers::Process tls;
    ASSERT_TRUE(tls.Start({"/usr/bin/env", "python3", NIMBOLO_HTTPS_SERVICE, "--root", dir.Path(),
                           "--cert", cert, "--key", key, "--port", std::to_string(tlsPort)},
                          dir.Path() + "/tls.log"));
    // Without this wait the attempt could be refused before the service listens, and the line
    // would name another failure.
    ASSERT_TRUE(tls.WaitForPort(tlsPort)) << peers::read_file(dir.Path() + "/tls.log");

    peers::RefusingPort closed;
    ASSERT_NE(closed.Port(), 0);
    const struct {
        const char* name;
        Reply reply;      // of the report service
        std::string url;  // instead of the fake service, when set
        const char* line; // the status line
        bool retried;
    } cases[] = {
        {"refused",
         {},
         "http://127.0.0.1:" + std::to_string(closed.Port()) + "/{STATION}.TXT",
         "Cannot reach 127.0.0.1 (connection refused); trying again in 2 s",
         true},
        {"reset", resetting(), "",
         "Cannot reach 127.0.0.1 (connection lost); trying "
         "again in 2 s",
         true},
        {"404", answering(404), "",
         "No report for KSEA at this service (HTTP 404); trying "
         "again in 2 s",
         true},
        {"204", answering(204), "",
         "No report for KSEA at this service (HTTP 204); trying "
         "again in 2 s",
         true},
        {"503", answering(503, "Retry-After: 240\r\n"), "",
         "127.0.0.1 is busy (HTTP 503); trying again in 4 min", true},
        {"self-signed",
         {},
         "https://127.0.0.1:" + std::to_string(tlsPort) + "/{STATION}.TXT",
         "Certificate of 127.0.0.1 not trusted (self-signed); trying again in 2 s",
         true},
        {"not in the reply",
         answering(200, "", metar_page("KBFI 272153Z 19014KT 10SM 09/07 A2967")), "",
         "No report for KSEA in the reply of 127.0.0.1", false},
    };
    for (const auto& c : cases) {
        Make(FakeClock::Mode::Hold);
        FakeService service([&](const std::string&, const std::string& target) {
            // An empty page holds no forecast for the zone.
            return is_report(target) ? c.reply : Reply{};
        });
        use_service(prefs, service.Port(), "KSEA", "WAZ558");
        if (!c.url.empty())
            copy_setting(prefs.opMetarServer, c.url.c_str());
        record->Update();
        // A reply without the station ends the update, so the thread is awaited to its end. If it
        // retried after all, it would stay in its pause on the held clock and Finish would time
        // out.
        if (c.retried) {
            ASSERT_TRUE(WaitForFailure()) << c.name;
            EXPECT_TRUE(Locked([](WWeather& w) { return w.ShowsNoValue(); })) << c.name;
            EXPECT_EQ(Locked([](WWeather& w) { return w.ChooseBitmapId(); }), 0)
                << "no update picture after a failure";
        } else {
            Finish();
        }
        EXPECT_EQ(Line(), c.line) << c.name;
    }
}

TEST_F(UpdateStatus, WithoutValuesTheUpdatePictureShowsOnlyWhileAnAttemptIsUnderWay)
{
    Make(FakeClock::Mode::Hold);
    std::atomic<bool> up{false};
    FakeService service([&](const std::string&, const std::string& target) {
        Reply reply = seattle(target);
        reply.reset = is_report(target) && !up;
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    record->Update();
    // Update marks the attempt before it returns: the view never shows "?"
    // before the first answer.
    EXPECT_EQ(Locked([](WWeather& w) { return w.ChooseBitmapId(); }), 2);
    ASSERT_TRUE(WaitForFailure());
    EXPECT_EQ(Locked([](WWeather& w) { return w.ChooseBitmapId(); }), 0);
    // Update while the thread pauses: it tries again at once, and says so.
    // (The failed attempt's message is counted first.)
    ASSERT_TRUE(view.Drain());
    int before = view.Count();
    up = true;
    // The clock is not moved, so the success awaited below comes from this call waking the thread.
    record->Update();
    ASSERT_TRUE(eventually(
        [&] { return Locked([](WWeather& w) { return w.status.code == WStatusCode::Observed; }); },
        10000ms));
    Finish();
    EXPECT_EQ(view.Count(), before + 3) << "the new attempt, the report, the forecast";
    int32 picture = Locked([](WWeather& w) { return w.ChooseBitmapId(); });
    EXPECT_NE(picture, 2) << "the weather's picture";
    EXPECT_NE(picture, 0) << "the weather's picture";
    // Compared with what iwin_extract makes of the same page, so the test does not depend on how
    // the text is laid out.
    EXPECT_STREQ(
        record->GetForeStr(),
        iwin_extract(record.get(), "WAZ558", forecast_page(kSeattleZone, ".TODAY...Rain.").c_str())
            .get());
}

// A pause has an end on each clock, and the first one reached counts. 3 s on both pass the 2 s
// pause; 5 s of wall time alone pass the 4 s one. In the 8 s pause the wall clock falls back an
// hour while the boot clock gains 1 s, so it goes on; 8 s more of boot time make 9 and end it.
TEST_F(UpdateStatus, APauseEndsWhenEitherClockSaysItIsOver)
{
    // The pauses are 2, 4 and 8 s; the fake clock stands still unless the
    // test moves it.
    const struct {
        const char* what;
        bigtime_t boot;
        bigtime_t wall;
        bool over;
    } moves[] = {
        {"a resume after a suspend", 3 * kSecond, 3 * kSecond, true},
        {"the wall clock jumping ahead", 0, 5 * kSecond, true},
        {"the wall clock jumping back", kSecond, -3600 * kSecond, false},
        {"then the boot clock going on", 8 * kSecond, 0, true},
    };
    Make(FakeClock::Mode::Hold);
    std::atomic<int> attempts{0};
    FakeService service([&](const std::string& method, const std::string& target) {
        Reply reply = seattle(target);
        if (is_report(target) && method == "GET")
            attempts++;
        reply.reset = is_report(target);
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    record->Update();
    ASSERT_TRUE(WaitForFailure());
    int seen = attempts;
    for (const auto& m : moves) {
        // The moves build on each other: each starts in the pause the one before left, so their
        // order is part of the test.
        clock->Advance(m.boot, m.wall);
        if (m.over) {
            EXPECT_TRUE(eventually([&] { return attempts > seen; }, 5000ms))
                << m.what << " stage " << int(control_stage(*record)) << " waits "
                << clock->Waits().size() << " attempts " << attempts;
            ASSERT_TRUE(WaitForFailure()) << m.what;
            seen = attempts;
        } else {
            // The thread reads the clocks again every millisecond here.
            ASSERT_TRUE(eventually([&] { return clock->Waits().size() > 20; }));
            // Twenty more waits from here mean the thread has looked at the moved clocks again and
            // again, so an unchanged count is its decision and not slowness.
            size_t waits = clock->Waits().size();
            ASSERT_TRUE(eventually([&] { return clock->Waits().size() > waits + 20; }));
            EXPECT_EQ(attempts, seen) << m.what;
        }
    }
}

// The 15 minutes run from the last update, on either clock. 14 min are too few; 15 min 5 s are due
// and start the count anew. Then the wall clock goes back 60 and forward 80 minutes, so it stands
// 20 minutes on while the boot clock has gained 1 s, and an update is due again.
TEST_F(UpdateStatus, AnUpdateThatWasDueStartsAfterAResumeOrAClockJump)
{
    FakeService service(
        [&](const std::string&, const std::string& target) { return seattle(target); });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    prefs.opUpdateSpeed = 15;
    EXPECT_FALSE(record->UpdateIfDue()) << "nothing before the first update";
    record->Update();
    Finish();
    const struct {
        const char* what;
        bigtime_t boot;
        bigtime_t wall;
        bool due;
    } moves[] = {
        {"14 minutes on", 14 * kMinuteTime, 14 * kMinuteTime, false},
        {"a suspend past the 15 minutes", kMinuteTime + 5 * kSecond, kMinuteTime + 5 * kSecond,
         true},
        {"the wall clock jumping back an hour", kSecond, -60 * kMinuteTime, false},
        {"the wall clock jumping 20 minutes ahead", 0, 80 * kMinuteTime, true},
        {"a minute on", kMinuteTime, kMinuteTime, false},
    };
    for (const auto& m : moves) {
        clock->Advance(m.boot, m.wall);
        int before = view.Count();
        EXPECT_EQ(record->UpdateIfDue(), m.due) << m.what;
        Finish();
        // An update that runs posts two messages, one for the report and one for the forecast.
        EXPECT_EQ(view.Count(), before + (m.due ? 2 : 0)) << m.what;
    }
    // Without timed updates nothing is ever due.
    prefs.opUpdateSpeed = 0;
    record->Update();
    Finish();
    clock->Advance(24 * 60 * kMinuteTime, 24 * 60 * kMinuteTime);
    EXPECT_FALSE(record->UpdateIfDue());
}

// Four updates of one record, each with another end of the forecast stage: current, failed, zone
// not covered, no zone. A failure keeps the text of before; the last two leave the notice that no
// forecast is available.
TEST_F(UpdateStatus, TheForecastStageSaysWhatBecameOfIt)
{
    std::atomic<int> pageStatus{200};
    std::atomic<int> pages{0};
    FakeService service([&](const std::string& method, const std::string& target) {
        Reply reply = seattle(target);
        if (!is_report(target)) {
            if (method == "GET")
                pages++;
            // The body stays a full forecast page even with a 404, so the status alone must keep
            // it from being used.
            reply.status = pageStatus;
        }
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    record->Update();
    Finish();
    EXPECT_EQ(record->status.forecast, WForecastCode::Current);
    std::string good = record->GetForeStr();
    ASSERT_NE(good, kForecastNotAvailable);

    // A page that cannot be had keeps the forecast of before.
    pageStatus = 404;
    record->Update();
    Finish();
    EXPECT_EQ(record->status.forecast, WForecastCode::Failed);
    EXPECT_STREQ(record->status.forecastText, "No forecast for WAZ558 at this service (HTTP 404)");
    EXPECT_EQ(record->GetForeStr(), good);
    EXPECT_EQ(Line().find("No forecast for WAZ558 at this service (HTTP 404)") != std::string::npos,
              true)
        << Line();

    // A page without the zone's product.
    pageStatus = 200;
    use_service(prefs, service.Port(), "KSEA", "WAZ501");
    record->Update();
    Finish();
    EXPECT_EQ(record->status.forecast, WForecastCode::NotCovered);
    EXPECT_STREQ(record->status.forecastText, "No forecast for WAZ501");
    EXPECT_STREQ(record->GetForeStr(), kForecastNotAvailable);

    // A location without a zone asks for no page at all.
    int before = pages;
    use_service(prefs, service.Port(), "KSEA", "------");
    record->Update();
    Finish();
    EXPECT_EQ(pages, before);
    EXPECT_EQ(record->status.forecast, WForecastCode::NoZone);
    EXPECT_STREQ(record->GetForeStr(), kForecastNotAvailable);
    // Four updates at two each: the one without a zone posts its forecast message too, though it
    // asks for no page.
    EXPECT_EQ(view.Count(), 8) << "two messages per update";
}
