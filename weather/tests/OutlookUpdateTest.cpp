// SPDX-License-Identifier: GPL-3.0-or-later
// The update thread's outlook stage: the forecast of the station's
// coordinates, asked for after the alerts at most every 30 minutes per
// place, failures said in the status line with the last good outlook kept.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "settings/WPlaces.h"
#include "weather/tests/FakeClock.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace
{

// Runs weather updates against a fake service and checks when the outlook is requested, from which
// address, and what the record keeps when the answer is bad. A test picks `answer` and `station`,
// then calls RunUpdate, which starts an update and waits for its thread. Meanwhile the service
// calls back into Route, which counts the forecast requests and builds the reply. Afterwards the
// test reads the record through Locked, and the request log through `asked` and LastTarget. Time
// is moved by hand between runs, so the 30 minute limit is tested without waiting.
std::string sample_answer()
{
    std::ifstream in(std::string(NIMBOLO_SAMPLE_SERVICE) + "/v1/forecast/KSEA.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the forecast service answers.
enum class Answer { Forecast, ServiceError, BadRequest, Html, Unequal, Decreasing, TooLarge };

// Each test gets its own service, settings, view, clock and record, but the check for a running
// update thread takes no record: it covers the whole process. Hence both SetUp and TearDown look
// at it.
class OutlookUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(update_thread_running()) << "an update thread of another test still runs";
        clock = std::make_shared<FakeClock>(FakeClock::Mode::Hold);
        record = std::make_unique<WWeather>(&prefs, &view);
        record->SetClock(clock);
        view.Watch(record.get());
        use_service(prefs, service.Port(), "KSEA", "WAZ558");
        // The `x=1` does nothing for the coordinates. It lets a test change the address, to `x=2`,
        // while the place stays the same.
        copy_setting(prefs.opForecastServer,
                     service.Url("/v1/forecast?latitude={LAT}&longitude={LON}&x=1").c_str());
    }
    void TearDown() override
    {
        // The view was given a raw pointer to the record, so it has to let go of it before the
        // record is destroyed.
        view.Watch(nullptr);
        record.reset();
        // The thread can outlast the record, so its end is awaited here. Otherwise the next test
        // would fail its check in SetUp.
        EXPECT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the update thread did not end";
    }

    // Called by the service for each request. Targets that start with the forecast path get the
    // reply chosen by `answer`; the rest get the Seattle replies.
    Reply Route(const std::string& method, const std::string& target)
    {
        if (target.find("/v1/forecast") != 0) {
            Reply reply = seattle_reply(target);
            // For another station the canned report would carry the wrong code and not be found,
            // so a report under the current code replaces it.
            if (target.find("mgetmetar") != std::string::npos && station != "KSEA")
                reply.body = metar_page(
                    observed_minutes_ago(station + " 221553Z 19014KT 6SM BKN014 09/07 A2967", 5));
            return reply;
        }
        // Only GET counts, so `asked` is the number of times the forecast itself was fetched.
        if (method == "GET") {
            std::lock_guard lock(targetLock);
            asked++;
            lastTarget = target;
        }
        Reply reply;
        reply.type = "application/json; charset=utf-8";
        switch (answer.load()) {
        case Answer::Forecast:
            reply.body = sample_answer();
            break;
        case Answer::ServiceError:
            // The status is left as Reply sets it, unlike for BadRequest, so the error has to be
            // recognised from the body.
            reply.body = R"({"error":true,"reason":"Cannot initialize WeatherVariable"})";
            break;
        case Answer::BadRequest:
            reply.status = 400;
            reply.body = R"({"error":true,"reason":"Latitude must be in range"})";
            break;
        case Answer::Html:
            reply.type = "text/html";
            reply.body = "<html>busy</html>";
            break;
        case Answer::Unequal:
            // One time against an empty list of temperatures, which gives the "0 values for 1
            // times" of the expected message.
            reply.body = R"({"hourly":{"time":["2026-12-22T00:00"],"temperature_2m":[]}})";
            break;
        case Answer::Decreasing:
            reply.body = R"({"daily":{"time":["2026-12-23","2026-12-22"]}})";
            break;
        case Answer::TooLarge:
            // Ten bytes over the limit. The body is blanks only, so the message about the size
            // must come before any complaint about the JSON.
            reply.body = std::string(kMaxOutlookReply + 10, ' ');
            break;
        }
        return reply;
    }

    // Starts one update and returns when its results can be checked. A failed ASSERT here leaves
    // only this helper, not the calling test, which then goes on to its own checks.
    void RunUpdate()
    {
        record->Update();
        // The shared pointer keeps the control alive while the lambda below polls it.
        std::shared_ptr<WUpdateControl> control = record->UpdateControl();
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(eventually([&] { return control->IsFinished(); }, 10000ms))
            << "the update did not end";
        // The control reports the end of the update, not of the thread, so the thread is awaited
        // separately. The view is drained last, when no more posts can come from it.
        ASSERT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms));
        ASSERT_TRUE(view.Drain());
    }
    // Returns what `read` yields by value, since plain `auto` drops references. A returned shared
    // pointer therefore stays valid after the lock is released.
    template <typename Read>
    auto Locked(Read read)
    {
        return locked(*record, read);
    }
    std::string Line() { return status_line(*record); }
    // Gives 0 both when there is no outlook and when there is one without hours. The sample answer
    // has 168, seven days of 24.
    size_t Hours()
    {
        return Locked(
            [](WWeather& w) { return w.outlook != nullptr ? w.outlook->hours.size() : 0; });
    }

    // Atomic because the service's calls and the test body use them at the same time.
    std::atomic<Answer> answer{Answer::Forecast};
    std::atomic<int> asked{0};
    std::mutex targetLock;
    std::string lastTarget; // under targetLock
    std::string LastTarget()
    {
        std::lock_guard lock(targetLock);
        return lastTarget;
    }
    // Has no lock, so change it only between updates, when no request is being answered.
    std::string station = "KSEA";
    // Declared after the members Route uses. Members are destroyed in reverse order, so the
    // service goes first and cannot call Route on state that is already gone.
    FakeService service{[this](const std::string& method, const std::string& target) {
        return Route(method, target);
    }};
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    TestView view;
    std::shared_ptr<FakeClock> clock;
    // Holds pointers to `prefs` and `view`, so it must stay declared after them.
    std::unique_ptr<WWeather> record;
};

} // namespace

TEST_F(OutlookUpdate, AskedAtMostEveryHalfHourForTheSamePlace)
{
    RunUpdate();
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(LastTarget(), "/v1/forecast?latitude=47.45&longitude=-122.3167&x=1");
    EXPECT_EQ(Hours(), 168u);
    // One post each: the report, the zone forecast, the outlook.
    EXPECT_EQ(view.Count(), 3);

    clock->Advance(29 * kMinuteTime, 29 * kMinuteTime);
    RunUpdate();
    EXPECT_EQ(asked.load(), 1) << "asked again within 30 minutes";
    EXPECT_EQ(Hours(), 168u);

    // Either clock: after a suspend the boot clock has moved on.
    clock->Advance(2 * kMinuteTime, 0);
    // The first clock is now 31 minutes past the request and the second still 29, so one clock
    // over the limit is enough.
    RunUpdate();
    EXPECT_EQ(asked.load(), 2);

    // Another address is asked at once.
    copy_setting(prefs.opForecastServer,
                 service.Url("/v1/forecast?latitude={LAT}&longitude={LON}&x=2").c_str());
    // No time has passed since the last request, so the count of 3 comes from the new address
    // alone.
    RunUpdate();
    EXPECT_EQ(asked.load(), 3);
}

TEST_F(OutlookUpdate, EachFailureIsSaidAndKeepsTheLastGoodOutlook)
{
    RunUpdate();
    ASSERT_EQ(Hours(), 168u);
    // Holding this pointer keeps the old outlook allocated, so a new one cannot get the same
    // address and the pointer comparisons below are reliable.
    std::shared_ptr<const WOutlook> good = Locked([](WWeather& w) { return w.outlook; });
    const struct {
        Answer answer;
        const char* words;
    } cases[] = {
        {Answer::ServiceError, "the service says: Cannot initialize WeatherVariable"},
        {Answer::BadRequest, "400"},
        {Answer::Html, "the reply is text/html, not JSON"},
        {Answer::Unequal, "hourly temperature_2m has 0 values for 1 times"},
        {Answer::Decreasing, "the daily dates do not increase"},
        {Answer::TooLarge, "the reply is larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        answer = c.answer;
        // 31 minutes make the request due again in each round; within 30 the bad answer would not
        // be fetched at all.
        clock->Advance(31 * kMinuteTime, 31 * kMinuteTime);
        RunUpdate();
        std::string line = Line();
        // The leading ". " shows that the failure is added after the rest of the status line and
        // does not replace it.
        EXPECT_NE(line.find(". Cannot read the hourly forecast for KSEA: "), std::string::npos)
            << line;
        EXPECT_NE(line.find(c.words), std::string::npos) << line;
        EXPECT_EQ(Locked([](WWeather& w) { return w.outlook; }), good) << c.words;
    }
    answer = Answer::Forecast;
    clock->Advance(31 * kMinuteTime, 31 * kMinuteTime);
    RunUpdate();
    EXPECT_EQ(Line().find("hourly forecast"), std::string::npos) << Line();
    // The same answer gives a new object, so a differing pointer proves that the outlook was
    // replaced after the failures.
    EXPECT_NE(Locked([](WWeather& w) { return w.outlook; }), good);
}

TEST_F(OutlookUpdate, StationWithoutCoordinatesHasNoneAndTheStatusSaysSo)
{
    station = "XQQQ";
    use_service(prefs, service.Port(), "XQQQ", "------");
    copy_setting(prefs.opForecastServer,
                 service.Url("/v1/forecast?latitude={LAT}&longitude={LON}").c_str());
    RunUpdate();
    // The address has {LAT} and {LON} to fill and there is nothing to fill them with, so no
    // request goes out. The report is still fetched, as "Observed" shows.
    EXPECT_EQ(asked.load(), 0);
    std::string line = Line();
    EXPECT_NE(line.find("Observed"), std::string::npos) << line;
    EXPECT_NE(line.find(". No hourly forecast for XQQQ: its coordinates are not known"),
              std::string::npos)
        << line;
    EXPECT_EQ(Hours(), 0u);
}

// A town of the list far from every station: no report is asked for, the
// forecast of the town's own coordinates is, and the status line says that
// no station is near; a failure names the town.
TEST_F(OutlookUpdate, APlaceWithNoStationNearGetsTheForecastOfItsOwnCoordinates)
{
    WSavedPlace town;
    copy_setting(town.name, "Outpost");
    town.placed = true;
    town.where = WCoordinates{-48.0, -123.5};
    WPlaceList list;
    list.places.push_back(town);
    list.shown = 0;
    set_places(prefs, list);
    // With no station near, the places leave the station code at its "none" value, and the request
    // must take the town's own coordinates.
    ASSERT_STREQ(prefs.opLocCode, kNoLocationCode);
    copy_setting(prefs.opForecastServer,
                 service.Url("/v1/forecast?latitude={LAT}&longitude={LON}").c_str());
    RunUpdate();
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(LastTarget(), "/v1/forecast?latitude=-48&longitude=-123.5");
    for (const Hit& hit : service.Hits())
        EXPECT_EQ(hit.target.find("mgetmetar"), std::string::npos) << hit.target;
    EXPECT_EQ(Hours(), 168u);
    EXPECT_EQ(Line(), "No weather station within 100 km of Outpost");

    answer = Answer::BadRequest;
    clock->Advance(kOutlookInterval + kSecond, kOutlookInterval + kSecond);
    RunUpdate();
    EXPECT_EQ(asked.load(), 2);
    std::string line = Line();
    // Position 0: the note about the station comes first and the forecast failure follows it.
    EXPECT_EQ(line.find("No weather station within 100 km of Outpost"), 0u) << line;
    EXPECT_NE(line.find("Cannot read the hourly forecast for Outpost"), std::string::npos) << line;
    EXPECT_EQ(Hours(), 168u) << "the last good outlook is kept";

    // Without a forecast service (and no zone) there is nothing to ask.
    copy_setting(prefs.opForecastServer, "");
    clock->Advance(kOutlookInterval + kSecond, kOutlookInterval + kSecond);
    // Called directly and not through RunUpdate, because no thread is expected. The line and the
    // dropped outlook are checked as soon as Update returns.
    record->Update();
    EXPECT_FALSE(update_thread_running());
    EXPECT_EQ(Line(), "No weather station within 100 km of Outpost");
    EXPECT_EQ(Hours(), 0u) << "an outlook no longer asked for is dropped";
}

TEST_F(OutlookUpdate, TurnedOffAsksNothingAndDropsWhatWasHeld)
{
    RunUpdate();
    ASSERT_EQ(Hours(), 168u);
    copy_setting(prefs.opForecastServer, "");
    // The clock has not moved, so the outlook is dropped because the address is empty and not
    // because of its age.
    RunUpdate();
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(Hours(), 0u);
    EXPECT_EQ(Locked([](WWeather& w) { return w.status.outlook; }), WOutlookCode::Off);
    EXPECT_EQ(Line().find("hourly"), std::string::npos);
}

TEST_F(OutlookUpdate, AnotherPlaceDropsTheOutlookAndIsAskedAtOnce)
{
    RunUpdate();
    ASSERT_EQ(asked.load(), 1);
    station = "KDEN";
    use_service(prefs, service.Port(), "KDEN", "COZ040");
    copy_setting(prefs.opForecastServer,
                 service.Url("/v1/forecast?latitude={LAT}&longitude={LON}&x=1").c_str());
    RunUpdate();
    // Also without moving the clock: the 30 minutes belong to one place, and a new place does not
    // wait for them.
    EXPECT_EQ(asked.load(), 2);
    EXPECT_EQ(LastTarget(), "/v1/forecast?latitude=39.8667&longitude=-104.6667&x=1");
}

TEST(OutlookRequest, CoordinatesInTheAddress)
{
    const struct {
        const char* station;
        const char* server;
        const char* url;
        bool noCoordinates;
    } cases[] = {
        {"LSZH", "https://f/v1?latitude={LAT}&longitude={LON}",
         "https://f/v1?latitude=47.4833&longitude=8.5333", false},
        {"KSEA", "http://f/{LAT},{LON}/{STATION}", "http://f/47.45,-122.3167/KSEA", false},
        // Without a placeholder the address is taken as it is.
        {"KSEA", "http://f/fixed.json", "http://f/fixed.json", false},
        {"XQQQ", "http://f/{LAT},{LON}", "", true},
        {"XQQQ", "http://f/{STATION}.json", "http://f/XQQQ.json", false},
        {"KSEA", "", "", false},
    };
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    copy_setting(prefs.opLocZone, "------");
    for (const auto& c : cases) {
        copy_setting(prefs.opLocCode, c.station);
        copy_setting(prefs.opForecastServer, c.server);
        httpThreadData block{};
        // A leftover character shows that fill_request writes the address even when the result is
        // empty, as for XQQQ with {LAT}.
        block.outlookUrl[0] = 'x';
        // Missing coordinates do not make the request fail. They empty the outlook address and set
        // the flag, so the other stages can still run.
        ASSERT_TRUE(fill_request(&block, prefs)) << c.server;
        EXPECT_STREQ(block.outlookUrl, c.url) << c.server;
        EXPECT_EQ(block.outlookNoCoordinates, c.noCoordinates) << c.server;
    }
    char problem[kStatusTextSize];
    httpThreadData block{};
    copy_setting(prefs.opLocCode, "KSEA");
    // A misspelt placeholder does fail the request. It is matched up to the closing brace, so
    // {LATT} is not taken for {LAT}.
    copy_setting(prefs.opForecastServer, "http://f/{LATT}");
    EXPECT_FALSE(fill_request(&block, prefs, problem, sizeof(problem)));
    EXPECT_STREQ(problem, "Unknown placeholder {LATT} in the hourly forecast service address");
}
