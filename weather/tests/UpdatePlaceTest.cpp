// SPDX-License-Identifier: GPL-3.0-or-later
// A change of place while an update is under way: the request of the old
// place is dropped, the new place is fetched at once, and nothing of the
// old place (report, forecast, alerts, status) is shown under the new name.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "weather/tests/AlertPayloads.h"
#include "weather/tests/FakeClock.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace
{

// Runs updates of a weather record against a fake service that knows two places, Seattle and
// Denver, and changes the place while an update is busy. Choose writes a place into the
// preferences, Update starts or redirects the update thread, and Route answers its requests by
// atomics that the tests set. The clock stands still until a test advances it, so an attempt that
// comes without an advance was caused by Update. WaitForPause and Finish bring the thread to a
// known point before the record is checked.
constexpr char kSeattle[] = "KSEA 221553Z 19014G24KT 6SM -RA BR BKN014 OVC025 09/07 A2967";
constexpr char kDenver[] = "KDEN 221553Z 17012KT 10SM FEW080 SCT200 M03/M12 A3012";
constexpr char kSeattleForecast[] = ".TODAY...Rain.";
constexpr char kDenverForecast[] = ".TONIGHT...Clear and cold.";

bool is_report(const std::string& target)
{
    return target.find("mgetmetar") != std::string::npos;
}

// What the service does with each station's report request.
enum class Answer { Report, NotFound, Hang };

class UpdatePlace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // After a fatal failure here googletest skips the test body but still runs TearDown, which
        // copes with a record that was never made.
        ASSERT_FALSE(update_thread_running()) << "an update thread of another test still runs";
        clock = std::make_shared<FakeClock>(FakeClock::Mode::Hold);
        record = std::make_unique<WWeather>(&prefs, &view);
        record->SetClock(clock);
        record->updating = false;
        view.Watch(record.get());
        Choose("Seattle-Tacoma Intl", "KSEA", "WAZ558");
    }
    void TearDown() override
    {
        // Lets a hanging Route go first: it may keep a request for 20 s, longer than the 10 s the
        // thread is given below.
        release = true;
        view.Watch(nullptr);
        record.reset();
        EXPECT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the update thread did not end";
    }

    // As a Save of the preferences window leaves the preferences.
    void Choose(const char* name, const char* code, const char* zone)
    {
        // Tests call this while the update thread runs. One hold covers station, zone, alert
        // address and name, so a reader that takes the semaphore gets one place whole and not a
        // mix.
        WSemHolder hold(prefs.sem);
        use_service(prefs, service.Port(), code, zone);
        copy_setting(prefs.opAlertServer, service.Url("/alerts/active?zone={ZONE}").c_str());
        copy_setting(prefs.opLocName, name);
    }

    // Alerts are told by their path and reports by is_report; what remains is answered as a
    // forecast page. A target with none of Seattle's three marks (station, state directory, zone)
    // counts as Denver's.
    Reply Route(const std::string& method, const std::string& target)
    {
        Reply reply;
        bool seattle = target.find("KSEA") != std::string::npos ||
                       target.find("/WA/") != std::string::npos ||
                       target.find("WAZ558") != std::string::npos;
        if (target.find("/alerts/") == 0) {
            reply.type = "application/geo+json";
            reply.body = alerttest::collection(
                seattle ? std::vector<alerttest::Feature>{{"urn:oid:1", "Winter Storm Warning"}}
                        : std::vector<alerttest::Feature>{});
            return reply;
        }
        if (!is_report(target)) {
            // The headers name ranges of zones: WAZ555>558 takes in WAZ558, and COZ038>040 takes
            // in COZ040, the zones the tests choose.
            reply.body = seattle ? forecast_page("WAZ555>558-230000-", kSeattleForecast)
                                 : forecast_page("COZ038>040-230000-", kDenverForecast);
            return reply;
        }
        // One GET an attempt.
        if (method == "GET")
            (seattle ? seattleAsks : denverAsks)++;
        switch (seattle ? seattleAnswer.load() : denverAnswer.load()) {
        case Answer::NotFound:
            reply.status = 404;
            break;
        case Answer::Hang:
            // The request stays unanswered until the test lets it go.
            (void)eventually([&] { return release.load(); }, 20000ms);
            // A proper Seattle report, though late, so a record that did not drop the old request
            // would show 9 degrees.
            reply.body = metar_page(kSeattle);
            break;
        case Answer::Report:
            reply.body = metar_page(seattle ? kSeattle : kDenver);
            break;
        }
        return reply;
    }

    template <typename Read>
    auto Locked(Read read)
    {
        WSemHolder hold(record->sem);
        EXPECT_TRUE(hold.IsHeld());
        return read(*record);
    }
    std::string Line()
    {
        return Locked([](WWeather& w) {
            char text[kStatusLineSize];
            w.GetStatusStr(text, sizeof(text));
            return std::string(text);
        });
    }
    std::string Shown()
    {
        return Locked([](WWeather& w) {
            std::string list;
            for (const WAlert& a : w.ShownAlerts())
                list += (list.empty() ? "" : ", ") + a.event;
            return list;
        });
    }
    // Waits until an attempt has failed and the thread pauses.
    bool WaitForPause()
    {
        // Both conditions are needed: an attempt may be over before its pause has begun, and a
        // test that moves the clock next relies on the pause.
        return eventually(
            [&] {
                return Locked([](WWeather& w) { return !w.status.attempting; }) &&
                       control_stage(*record) == WUpdateControl::Stage::Pausing;
            },
            10000ms);
    }
    void Finish()
    {
        // The thread goes first: once it has ended it posts nothing more, so draining the view
        // leaves no message behind.
        ASSERT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the update thread did not end";
        ASSERT_TRUE(view.Drain());
    }

    std::atomic<Answer> seattleAnswer{Answer::Report};
    std::atomic<Answer> denverAnswer{Answer::Report};
    std::atomic<int> seattleAsks{0};
    std::atomic<int> denverAsks{0};
    std::atomic<bool> release{false};
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    TestView view;
    std::shared_ptr<FakeClock> clock;
    std::unique_ptr<WWeather> record;
    // Declared last, so it is built after the atomics that Route uses and destroyed before them.
    FakeService service{[this](const std::string& method, const std::string& target) {
        return Route(method, target);
    }};
};

} // namespace

// Seattle fails at 0 s and at 2 s, which leaves the thread in a pause of 4 s. Denver is then saved
// without moving the clock, so its request can only come from Update cutting that pause short.
TEST_F(UpdatePlace, APlaceChosenWhileTheOldOneIsRetriedIsFetchedAtOnceWithoutItsBackOff)
{
    seattleAnswer = Answer::NotFound;
    record->Update();
    ASSERT_TRUE(WaitForPause());
    // Two failures: the next pause would be 4 s, then 8 s.
    clock->Advance(2 * kSecond, 2 * kSecond);
    // The count is awaited first, because WaitForPause alone could still find the pause that the
    // advance is about to end.
    ASSERT_TRUE(eventually([&] { return seattleAsks >= 2; }, 10000ms));
    ASSERT_TRUE(WaitForPause());
    ASSERT_EQ(Locked([](WWeather& w) { return w.status.failures; }), 2);

    // Denver is saved; its first attempt fails too.
    denverAnswer = Answer::NotFound;
    Choose("Denver Intl", "KDEN", "COZ040");
    record->Update();
    ASSERT_TRUE(eventually([&] { return denverAsks >= 1; }, 10000ms))
        << "Denver is not asked for while the clock stands still";
    ASSERT_TRUE(WaitForPause());
    // Had Seattle's failures been carried over, this would be the third in a row and the pause 8
    // s.
    EXPECT_EQ(Line(), "No report for KDEN at this service (HTTP 404); trying again in 2 s")
        << "the pauses start over for the new place";
    EXPECT_EQ(Locked([](WWeather& w) { return w.status.failures; }), 1);

    // The next attempt after 2 s gets Denver's report; Seattle is never
    // asked for again.
    int seattleBefore = seattleAsks;
    // Set before the clock moves, or the next attempt could still be answered with 404.
    denverAnswer = Answer::Report;
    clock->Advance(2 * kSecond, 2 * kSecond);
    Finish();
    EXPECT_EQ(seattleAsks, seattleBefore);
    // M03 in Denver's report reads as -3, where Seattle's would give 9.
    EXPECT_EQ(record->temp, -3);
    EXPECT_STREQ(record->GetLocStr(), "Denver Intl");
    EXPECT_EQ(record->status.code, WStatusCode::Observed);
}

TEST_F(UpdatePlace, TheRecordShowsOnlyTheWeatherOfThePlaceItNames)
{
    // Seattle's report, forecast and Winter Storm Warning are held.
    record->Update();
    Finish();
    ASSERT_EQ(record->temp, 9);
    ASSERT_EQ(Shown(), "Winter Storm Warning");
    ASSERT_NE(std::string(record->GetForeStr()).find("Rain"), std::string::npos);

    // The next Seattle update stays unanswered; meanwhile Denver is chosen.
    seattleAnswer = Answer::Hang;
    record->Update();
    // Route counts a request before it hangs, so a count of 2 means the second one is waiting at
    // the service.
    ASSERT_TRUE(eventually([&] { return seattleAsks >= 2; }, 10000ms));
    Choose("Denver Intl", "KDEN", "COZ040");
    record->Update();
    // At once, before any reply: Denver's name, and nothing of Seattle.
    Locked([](WWeather& w) {
        EXPECT_STREQ(w.GetLocStr(), "Denver Intl");
        EXPECT_EQ(w.temp, kBlankValue);
        EXPECT_EQ(w.sky, 0);
        EXPECT_STREQ(w.GetForeStr(), "");
        EXPECT_TRUE(w.ShownAlerts().empty());
        EXPECT_FALSE(w.HasObservation());
        EXPECT_EQ(w.status.failures, 0);
        char line[kStatusLineSize];
        w.GetStatusStr(line, sizeof(line));
        EXPECT_STREQ(line, "Fetching the report from 127.0.0.1");
        return 0;
    });
    // Messages up to here may rightly carry Seattle's values; those from this index on may not.
    size_t seenBefore = view.Seen().size();

    // Seattle's reply comes after all; it is not installed.
    release = true;
    Finish();
    std::vector<Snapshot> seen = view.Seen();
    for (size_t i = seenBefore; i < seen.size(); i++) {
        EXPECT_NE(seen[i].temp, 9) << "Seattle's report after the change, message " << i;
        EXPECT_EQ(seen[i].fore.find("Rain"), std::string::npos)
            << "Seattle's forecast after the change, message " << i;
    }
    EXPECT_EQ(record->temp, -3);
    EXPECT_NE(std::string(record->GetForeStr()).find("Clear and cold"), std::string::npos)
        << record->GetForeStr();
    // Denver has no alerts, so an empty list could also be one merely cleared; the zone below
    // shows that it is Denver's answer.
    EXPECT_EQ(Shown(), "");
    EXPECT_STREQ(record->status.alertZone, "COZ040");
    EXPECT_STREQ(record->GetLocStr(), "Denver Intl");
}

// The counterpart of a change of place: values, thread and failure count are kept. Seattle is
// asked four times: for the first report, for a 404, for a 404 at once on Update, and for the
// report after the clock moves.
TEST_F(UpdatePlace, AnUpdateOfTheSamePlaceKeepsItsValuesAndItsRequest)
{
    record->Update();
    Finish();
    ASSERT_EQ(record->temp, 9);
    seattleAnswer = Answer::NotFound;
    record->Update();
    ASSERT_TRUE(WaitForPause());
    thread_id running = find_thread(kUpdateThreadName);
    ASSERT_GE(running, 0);
    // Asked again for the same place, the request pausing tries at once.
    record->Update();
    EXPECT_EQ(find_thread(kUpdateThreadName), running) << "the request goes on";
    ASSERT_TRUE(eventually([&] { return seattleAsks >= 3; }, 10000ms));
    ASSERT_TRUE(WaitForPause());
    // The count goes on from 1 to 2; a change of place would have started it over.
    EXPECT_EQ(Locked([](WWeather& w) { return w.status.failures; }), 2);
    EXPECT_EQ(record->temp, 9) << "the values held stay";
    EXPECT_EQ(Shown(), "Winter Storm Warning");
    seattleAnswer = Answer::Report;
    clock->Advance(10 * kSecond, 10 * kSecond);
    Finish();
    EXPECT_EQ(seattleAsks, 4);
    EXPECT_EQ(record->status.failures, 0);
}
