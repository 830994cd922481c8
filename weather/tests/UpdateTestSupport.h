// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the tests of the update cycle: a scripted weather service on
// loopback, a view on a looper of its own that records each 'wvhd', and a
// look at the system call the update thread is blocked in.
#pragma once

#include <cassert>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "http/tests/LoopbackServer.h"
#include "settings/WPrefs.h"
#include "support/tests/eventually.h"
#include "support/tests/thread_syscall.h"
#include "weather/WUpdate.h"
#include "weather/WWeather.h"

namespace updatetest
{

// The reply page of the METAR service around one report.
inline std::string metar_page(const std::string& report)
{
    return "<html>\n<head><title>Current weather report</title></head>\n<body>\n<pre>\n" + report +
           "\n\n</pre>\n</body>\n</html>\n";
}

// The report with its day/time group moved to `minutesAgo` before now
// (UTC), so that it is as fresh as a live service's.
inline std::string observed_minutes_ago(const std::string& report, int minutesAgo)
{
    size_t at = report.find("Z ");
    if (at == std::string::npos || at < 6)
        return report;
    time_t when = time(nullptr) - time_t(minutesAgo) * 60;
    tm utc;
    gmtime_r(&when, &utc);
    char group[16];
    snprintf(group, sizeof(group), "%02d%02d%02d", utc.tm_mday, utc.tm_hour, utc.tm_min);
    return report.substr(0, at - 6) + group + report.substr(at);
}

// A forecast page with one product in a <PRE> block, CR LF line ends.
inline std::string forecast_page(const std::string& zoneLine, const std::string& text)
{
    return "<html>\n<body>\n<PRE>\r\n" + zoneLine + "\r\n" + text + "\r\n\r\n$$\r\n\n</PRE>\n" +
           "</body>\n</html>\n";
}

// What the service does with one request.
struct Reply {
    std::string body;
    // The Content-Length value; empty for the body's size, "none" for no
    // header at all.
    std::string length;
    bool silent = false; // read the request, answer nothing, wait for the close
    bool reset = false;  // close with a reset without answering
    bool linger = false; // after the answer, wait for the client to close
    // Send the answer one byte a second (`trickleFrom` bytes at once first),
    // until it is sent or the client goes.
    bool trickle = false;
    size_t trickleFrom = 0;
    int status = 200;
    std::string type = "text/html"; // the Content-Type value
    std::string headers;            // further header lines, each ending in CR LF
};

struct Hit {
    std::string method;
    std::string target;
    std::chrono::steady_clock::time_point when;
};

// A Seattle report of five minutes ago for a report request, a page with
// the product of its zone (WAZ558) for any other.
inline Reply seattle_reply(const std::string& target)
{
    Reply reply;
    reply.body = target.find("mgetmetar") != std::string::npos
                     ? metar_page(observed_minutes_ago(
                           "KSEA 221553Z 19014G24KT 6SM BR BKN014 OVC025 09/07 A2967", 5))
                     : forecast_page("WAZ555>558-230000-", ".TODAY...Rain.");
    return reply;
}

// Answers each connection's one request as the route says. Connections are
// taken one at a time on the server's thread.
class FakeService
{
public:
    using Route = std::function<Reply(const std::string& method, const std::string& target)>;

    explicit FakeService(Route route)
        : fRoute(std::move(route))
        , fServer([this](LoopbackServer& s, int fd, int) { Handle(s, fd); })
    {
    }

    uint16 Port() const { return fServer.Port(); }
    std::string Url(const std::string& path) const { return loopback_url(Port(), path); }
    std::vector<std::string> Heads() { return fServer.Requests(); }
    std::vector<Hit> Hits()
    {
        std::lock_guard lock(fMutex);
        return fHits;
    }

private:
    void Handle(LoopbackServer& s, int fd)
    {
        std::string head = s.ReadHead(fd);
        size_t space = head.find(' ');
        size_t second = head.find(' ', space + 1);
        if (space == std::string::npos || second == std::string::npos)
            return;
        std::string method = head.substr(0, space);
        std::string target = head.substr(space + 1, second - space - 1);
        {
            std::lock_guard lock(fMutex);
            fHits.push_back({method, target, std::chrono::steady_clock::now()});
        }
        Reply reply = fRoute(method, target);
        if (reply.reset) {
            LoopbackServer::Reset(fd);
            return;
        }
        if (reply.silent) {
            s.WaitForClose(fd, 30000);
            return;
        }
        std::string answer = "HTTP/1.1 " + std::to_string(reply.status) +
                             (reply.status == 200 ? " OK" : " Status") +
                             "\r\nContent-Type: " + reply.type + "\r\n" + reply.headers;
        if (reply.length != "none" && reply.status != 204)
            answer += "Content-Length: " +
                      (reply.length.empty() ? std::to_string(reply.body.size()) : reply.length) +
                      "\r\n";
        answer += "Connection: close\r\n\r\n";
        if (method == "GET" && reply.status != 204)
            answer += reply.body;
        if (reply.trickle) {
            size_t sent = std::min(reply.trickleFrom, answer.size());
            if (!LoopbackServer::Send(fd, answer.substr(0, sent)))
                return;
            while (sent < answer.size() && !s.Stopping()) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                if (send(fd, answer.data() + sent, 1, MSG_NOSIGNAL) != 1)
                    return;
                sent++;
            }
            return;
        }
        if (LoopbackServer::Send(fd, answer) && reply.linger)
            s.WaitForClose(fd, 30000);
    }

    Route fRoute;
    std::mutex fMutex;
    std::vector<Hit> fHits;
    LoopbackServer fServer; // last: its thread uses the members above
};

// What the view saw of the record when a 'wvhd' arrived.
struct Snapshot {
    int32 temp;
    int32 sky;
    int32 cond;
    std::string fore;
    std::chrono::steady_clock::time_point when;
};

// The weather view's stand-in: a handler on a running looper that counts
// 'wvhd' and, while it is given a record, reads the record under its lock
// for each one.
class TestView : public BHandler
{
public:
    TestView()
        : BHandler("test view")
    {
        fLooper = new BLooper("test view looper");
        fLooper->AddHandler(this);
        fLooper->Run();
    }
    ~TestView() override
    {
        if (fLooper->Lock())
            fLooper->Quit();
    }

    // Only while the record lives.
    void Watch(WWeather* record)
    {
        std::lock_guard lock(fMutex);
        fRecord = record;
    }

    void MessageReceived(BMessage* message) override
    {
        std::lock_guard lock(fMutex);
        if (message->what == kMarker) {
            fMarkers++;
            fEvents += 'm';
            return;
        }
        if (message->what != kWeatherHasData)
            return;
        fEvents += 'w';
        Snapshot snapshot{0, 0, 0, "", std::chrono::steady_clock::now()};
        if (fRecord != nullptr && fRecord->sem.get() == B_OK) {
            snapshot.temp = fRecord->temp;
            snapshot.sky = fRecord->sky;
            snapshot.cond = fRecord->cond;
            snapshot.fore = fRecord->GetForeStr();
            fRecord->sem.rel();
        }
        fSeen.push_back(snapshot);
    }

    int Count()
    {
        std::lock_guard lock(fMutex);
        return int(fSeen.size());
    }
    // What arrived, in order: 'w' for each 'wvhd', 'm' for each Drain.
    std::string Events()
    {
        std::lock_guard lock(fMutex);
        return fEvents;
    }
    std::vector<Snapshot> Seen()
    {
        std::lock_guard lock(fMutex);
        return fSeen;
    }

    // True once every message posted before the call has been handled.
    bool Drain()
    {
        int wanted;
        {
            std::lock_guard lock(fMutex);
            wanted = fMarkers + 1;
        }
        if (fLooper->PostMessage(kMarker, this) != B_OK)
            return false;
        return eventually([&] {
            std::lock_guard lock(fMutex);
            return fMarkers >= wanted;
        });
    }

private:
    static constexpr uint32 kMarker = four_cc("mark");

    BLooper* fLooper;
    std::mutex fMutex;
    WWeather* fRecord = nullptr;
    std::vector<Snapshot> fSeen;
    std::string fEvents;
    int fMarkers = 0;
};

inline WUpdateControl::Stage control_stage(const WWeather& record)
{
    std::shared_ptr<WUpdateControl> control = record.UpdateControl();
    return control != nullptr ? control->CurrentStage() : WUpdateControl::Stage::Starting;
}

// `read` on the record under its lock.
template <typename Read>
auto locked(WWeather& record, Read read)
{
    WSemHolder hold(record.sem);
    assert(hold.IsHeld() && "weather sem could not be taken");
    return read(record);
}

// The record's status line, as the information window shows it.
inline std::string status_line(WWeather& record)
{
    return locked(record, [](WWeather& w) {
        char text[kStatusLineSize];
        w.GetStatusStr(text, sizeof(text));
        return std::string(text);
    });
}

inline bool update_thread_running()
{
    return find_thread(kUpdateThreadName) >= 0;
}

// The system call number the update thread is blocked in, or -1.
inline long update_thread_syscall()
{
    return thread_syscall(kUpdateThreadName);
}

// Points the preferences at a service on loopback for one station.
inline void use_service(WPrefs& prefs, uint16 port, const char* station, const char* zone,
                        bool detailed = true)
{
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    copy_setting(prefs.opMetarServer, (base + "/cgi-bin/mgetmetar.pl?cccc=").c_str());
    copy_setting(prefs.opIwinServer, (base + "/iwin/").c_str());
    // No alerts unless a test asks for them (and never from the real service).
    copy_setting(prefs.opAlertServer, "");
    copy_setting(prefs.opForecastServer, "");
    copy_setting(prefs.opLocCode, station);
    copy_setting(prefs.opLocZone, zone);
    prefs.opDetailed = detailed;
}

// A record watched by a test view, made by Start once the test has set
// its preferences; the thread of the last update must have ended when the
// test does.
class RecordTest : public ::testing::Test
{
protected:
    // No test reaches the real forecast service; a test of the outlook
    // names its own.
    RecordTest() { copy_setting(prefs.opForecastServer, ""); }

    void Start()
    {
        ASSERT_FALSE(update_thread_running()) << "an update thread of another test still runs";
        record = std::make_unique<WWeather>(&prefs, &view);
        view.Watch(record.get());
    }

    void TearDown() override
    {
        EXPECT_TRUE(
            eventually([] { return !update_thread_running(); }, std::chrono::milliseconds(10000)))
            << "the update thread did not end";
        view.Watch(nullptr);
        record.reset();
    }

    // Starts an update and waits for its thread to end and for its
    // messages to be handled.
    void RunUpdate()
    {
        record->Update();
        ASSERT_TRUE(
            eventually([] { return !update_thread_running(); }, std::chrono::milliseconds(10000)))
            << "the update thread did not end";
        ASSERT_TRUE(view.Drain());
    }

    WPrefs prefs{WPrefsStorage::MemoryOnly};
    TestView view;
    std::unique_ptr<WWeather> record;
};

} // namespace updatetest
