// SPDX-License-Identifier: GPL-3.0-or-later
// The update threads of many records take turns: a service on loopback
// that answers each connection on a thread of its own, slowly, counts how
// many requests it holds at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "weather/WUpdateGate.h"
#include "weather/tests/UpdateTestSupport.h"

namespace
{

using namespace std::chrono_literals;
using updatetest::TestView;

// Answers every request after `delay` (or, held, once released), each
// connection on its own thread; the report of a station is "<code> ...
// 12/05 ...", any other page empty.
class SlowService
{
public:
    explicit SlowService(std::chrono::milliseconds delay)
        : fDelay(delay)
        , fServer([this](LoopbackServer& s, int fd, int) { Accept(s, fd); })
    {
    }
    ~SlowService()
    {
        Release();
        std::list<std::thread> threads;
        {
            std::lock_guard lock(fMutex);
            fStopping = true;
            threads.swap(fThreads);
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    uint16 Port() const { return fServer.Port(); }
    void Hold()
    {
        std::lock_guard lock(fMutex);
        fHeld = true;
    }
    void Release()
    {
        std::lock_guard lock(fMutex);
        fHeld = false;
        fChanged.notify_all();
    }
    int MostAtOnce() const { return fMost.load(); }
    int AtOnce() const { return fNow.load(); }
    int Served() const { return fServed.load(); }
    int Received() const { return fReceived.load(); }

private:
    // On the server's thread: the connection goes on in a thread of its
    // own, so that the next one is taken at once.
    void Accept(LoopbackServer& s, int fd)
    {
        int own = dup(fd);
        std::lock_guard lock(fMutex);
        if (fStopping || own < 0) {
            if (own >= 0)
                close(own);
            return;
        }
        fThreads.emplace_back([this, &s, own] {
            Handle(s, own);
            close(own);
        });
    }

    void Handle(LoopbackServer& s, int fd)
    {
        std::string head = s.ReadHead(fd);
        if (head.empty())
            return;
        int now = ++fNow;
        int most = fMost.load();
        while (now > most && !fMost.compare_exchange_weak(most, now)) {
        }
        ++fReceived;
        // The service's slowness; then its hold, bounded.
        std::this_thread::sleep_for(fDelay);
        {
            std::unique_lock lock(fMutex);
            fChanged.wait_for(lock, 10000ms, [this] { return !fHeld; });
        }
        std::string body = "<html></html>\n";
        size_t code = head.find("cccc=");
        if (code != std::string::npos && head.size() >= code + 9)
            body = updatetest::metar_page(head.substr(code + 5, 4) +
                                          " 221553Z 00000KT 10SM CLR 12/05 A3001");
        std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        --fNow;
        ++fServed;
        (void)LoopbackServer::Send(fd, answer);
    }

    std::chrono::milliseconds fDelay;
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fHeld = false;
    bool fStopping = false;
    std::list<std::thread> fThreads;
    std::atomic<int> fNow{0};
    std::atomic<int> fMost{0};
    std::atomic<int> fServed{0};
    std::atomic<int> fReceived{0};
    LoopbackServer fServer; // last: its thread uses the members above
};

// As many records as a list has places.
constexpr size_t kMaxRecords = 10;

class UpdateTurns : public ::testing::Test
{
protected:
    UpdateTurns() { copy_setting(prefs.opForecastServer, ""); }

    // `count` records, each of a station of its own ("KAAA", "KAAB" ...),
    // none with a zone: one request an update.
    void Make(size_t count, uint16 port)
    {
        updatetest::use_service(prefs, port, "KAAA", "------");
        for (size_t i = 0; i < count; i++) {
            WPlace place{};
            snprintf(place.code, sizeof(place.code), "KA%c%c", 'A' + int(i / 26),
                     'A' + int(i % 26));
            copy_setting(place.zone, "------");
            snprintf(place.name, sizeof(place.name), "Place %zu", i);
            auto record = std::make_unique<WWeather>(&prefs, &view);
            record->SetAskedPlace(&place);
            records.push_back(std::move(record));
        }
    }
    bool AllObserved()
    {
        return std::all_of(records.begin(), records.end(), [](const auto& record) {
            return updatetest::locked(*record, [](WWeather& w) { return w.temp == 12; });
        });
    }
    void TearDown() override
    {
        records.clear();
        EXPECT_TRUE(eventually([] { return !updatetest::update_thread_running(); }, 10000ms))
            << "an update thread did not end";
    }

    WPrefs prefs;
    TestView view;
    std::vector<std::unique_ptr<WWeather>> records;
};

TEST_F(UpdateTurns, TenPlacesFetchThreeAtATime)
{
    SlowService service(150ms);
    Make(10, service.Port());
    for (auto& record : records)
        record->Update();
    ASSERT_TRUE(eventually([&] { return AllObserved(); }, 20000ms))
        << "not every place got its report; " << service.Served() << " served";
    EXPECT_EQ(service.MostAtOnce(), kUpdateTurns)
        << "the service held " << service.MostAtOnce() << " requests at once";
    EXPECT_EQ(service.Served(), 10) << "one request a place";
    EXPECT_TRUE(eventually([] { return update_gate().Taken() == 0; }, 10000ms))
        << "turns were not given back";
}

TEST_F(UpdateTurns, ARecordWaitingForATurnOrFetchingStopsAtOnce)
{
    SlowService service(0ms);
    service.Hold();
    Make(5, service.Port());
    for (auto& record : records)
        record->Update();
    ASSERT_TRUE(eventually([&] { return service.AtOnce() == kUpdateTurns; }, 10000ms));
    // Which threads took the turns is theirs to settle.
    auto waiting = [&] {
        std::vector<size_t> found;
        for (size_t i = 0; i < records.size(); i++) {
            if (records[i] != nullptr &&
                updatetest::control_stage(*records[i]) == WUpdateControl::Stage::WaitingForTurn)
                found.push_back(i);
        }
        return found;
    };
    ASSERT_TRUE(eventually([&] { return waiting().size() == 2; }))
        << waiting().size() << " records wait for a turn";
    size_t waiter = waiting().front();
    size_t fetcher = 0;
    while (fetcher == waiter || fetcher == waiting().back())
        fetcher++;
    // Whatever a record's thread is doing, its record goes at once: one
    // waiting for its turn, then one whose request the service holds.
    for (size_t index : {waiter, fetcher}) {
        std::shared_ptr<WUpdateControl> control = records[index]->UpdateControl();
        auto start = std::chrono::steady_clock::now();
        records[index].reset();
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, 100ms) << "record " << index;
        EXPECT_TRUE(eventually([&] { return control->IsFinished(); }, 10000ms))
            << "the thread of record " << index << " did not end";
    }
    // The turn given back goes to the record that waited (the service
    // still holds the request of the record gone: it does not see it go).
    ASSERT_TRUE(eventually([&] { return service.Received() == kUpdateTurns + 1; }, 10000ms))
        << "the waiting record did not take the turn given back";
    service.Release();
    EXPECT_TRUE(eventually(
        [&] {
            return std::all_of(records.begin(), records.end(), [](const auto& record) {
                return record == nullptr ||
                       updatetest::locked(*record, [](WWeather& w) { return w.temp == 12; });
            });
        },
        10000ms))
        << "the records left did not get their reports";
}

TEST_F(UpdateTurns, RecordsFreedTogetherStopWithinOneBound)
{
    SlowService service(0ms);
    service.Hold();
    Make(kMaxRecords, service.Port());
    for (auto& record : records)
        record->Update();
    ASSERT_TRUE(eventually([&] { return service.AtOnce() == kUpdateTurns; }, 10000ms));
    std::vector<std::shared_ptr<WUpdateControl>> controls;
    for (auto& record : records)
        controls.push_back(record->UpdateControl());
    // Three held by the service, the others waiting for a turn: all go at
    // once, not a record's bound after another's.
    auto start = std::chrono::steady_clock::now();
    free_records(&records);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 100ms);
    EXPECT_TRUE(records.empty());
    for (const auto& control : controls)
        EXPECT_TRUE(eventually([&] { return control->IsFinished(); }, 10000ms));
    EXPECT_EQ(service.Received(), kUpdateTurns) << "a thread waiting for a turn fetched after all";
}

} // namespace
