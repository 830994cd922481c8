// SPDX-License-Identifier: GPL-3.0-or-later
// The weather record's destructor while the update thread waits:
//   Destroy/Connecting         in connect, to a listener whose queue is full
//   Destroy/AwaitingCheck      in recv, for the answer to the HEAD request
//   Destroy/ReadingPage        in recv, for the rest of the forecast page
//   Destroy/Pausing            in the pause between attempts
//   Destroy/RecordLock         for "weather sem", which a reader gives up as
//                              soon as the destruction begins
//   Destroy/StuckLookup        in a host-name lookup that cannot be
//                              interrupted (the resolver's lock is held):
//                              the destructor gives up after its bound
//   Destroy/TLSHandshake       in recv, for the server's part of a TLS
//                              handshake that never comes
//   Destroy/TLSReading         in recv under TLS, for the answer to the HEAD
//                              request that nginx (with a certificate of a
//                              throw-away CA) holds back
//   Deadline/TrickledHead      a report service that sends its head a byte a
//   Deadline/TrickledBody      second, or its body: seconds until the update
//                              has failed (goals: 30 s for the head, 60 s for
//                              the page); "recovered" is 1 when the retry
//                              that follows, against a service that answers
//                              at once, decodes the report
// Each Destroy iteration starts an update, waits until the thread is in the state,
// and times the destructor alone (manual time, milliseconds); "max_ms" is
// the slowest iteration. The goal is below 100 ms in every state.
//
// parse_metar writes unknown groups to stdout only when NIMBOLO_DEBUG=1
// asks for them; then run with >/dev/null.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <sys/syscall.h>
#include <thread>

#include "http/Socket_IO.h"
#include "http/tests/Peers.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace
{

enum class State {
    Connecting,
    AwaitingCheck,
    ReadingPage,
    Pausing,
    RecordLock,
    StuckLookup,
    TLSHandshake,
    TLSReading,
};

// The peers of the TLS states: a listener that takes connections and says
// nothing, and nginx in front of it; both live until the program ends.
struct SecurePeers {
    SecurePeers()
    {
        setenv("SSL_CERT_FILE", ca.CertFile().c_str(), 1);
        files = ca.Issue("localhost", "DNS:localhost");
        nginx = std::make_unique<peers::Nginx>(
            &files, "    location /stall/ { proxy_pass http://127.0.0.1:" +
                        std::to_string(silent.Port()) + "; proxy_read_timeout 60s; }\n");
    }
    LoopbackServer silent{[](LoopbackServer& s, int fd, int) { s.WaitForClose(fd, 20000); }};
    peers::ThrowawayCA ca;
    peers::TLSFiles files;
    std::unique_ptr<peers::Nginx> nginx;
};

SecurePeers& secure_peers()
{
    static SecurePeers* peers = new SecurePeers;
    return *peers;
}

void run(benchmark::State& bench, State which)
{
    std::atomic<bool> answer{false};
    std::unique_ptr<FullListener> full;
    std::unique_ptr<FakeService> service;
    uint16 port = 0;
    std::string secureUrl;
    if (which == State::Connecting) {
        full = std::make_unique<FullListener>();
        port = full->Port();
    } else if (which == State::TLSHandshake) {
        secureUrl = "https://127.0.0.1:" + std::to_string(secure_peers().silent.Port()) + "/m/";
    } else if (which == State::TLSReading) {
        if (!secure_peers().nginx->Error().empty()) {
            bench.SkipWithError(secure_peers().nginx->Error().c_str());
            return;
        }
        secureUrl = secure_peers().nginx->Url("/stall/");
    } else {
        service = std::make_unique<FakeService>(
            [which, &answer](const std::string& method, const std::string& target) {
                // Update takes the record's lock itself: the lock is taken
                // while the service holds its answer back.
                while (which == State::RecordLock && !answer.load()) {
                    std::this_thread::sleep_for(100us);
                }
                Reply reply = seattle_reply(target);
                if (which == State::AwaitingCheck) {
                    reply.silent = true;
                } else if (which == State::Pausing) {
                    reply.reset = true;
                } else if (which == State::ReadingPage && method == "GET" &&
                           target.find("/iwin/") != std::string::npos) {
                    reply.length = std::to_string(reply.body.size() * 2);
                    reply.body.erase(reply.body.size() / 2);
                    reply.linger = true;
                }
                return reply;
            });
        port = service->Port();
    }

    WPrefs prefs{WPrefsStorage::MemoryOnly};
    use_service(prefs, port, "KSEA", "WAZ558");
    if (!secureUrl.empty())
        copy_setting(prefs.opMetarServer, secureUrl.c_str());
    TestView view;
    double slowest = 0;
    for (auto _ : bench) {
        auto record = std::make_unique<WWeather>(&prefs, &view);
        if (which == State::StuckLookup)
            dns_resolver.lock->Lock();
        answer = false;
        record->Update();
        if (which == State::RecordLock) {
            (void)record->sem.get();
            answer = true;
        }
        std::shared_ptr<WUpdateControl> control = record->UpdateControl();
        auto in_state = [&] {
            long call = update_thread_syscall();
            WUpdateControl::Stage stage = control->CurrentStage();
            switch (which) {
            case State::Connecting:
                return call == SYS_connect;
            case State::AwaitingCheck:
                return call == SYS_recvfrom;
            case State::ReadingPage:
                return call == SYS_recvfrom && view.Count() > 0 &&
                       stage == WUpdateControl::Stage::Reading;
            case State::Pausing:
                return call == SYS_futex && stage == WUpdateControl::Stage::Pausing;
            case State::RecordLock:
                return call == SYS_futex && stage == WUpdateControl::Stage::WaitingForRecord;
            case State::StuckLookup:
                return call == SYS_futex && stage == WUpdateControl::Stage::Opening;
            case State::TLSHandshake:
            case State::TLSReading:
                return call == SYS_recvfrom && stage == WUpdateControl::Stage::Opening;
            }
            return false;
        };
        if (!eventually(in_state, 10000ms)) {
            bench.SkipWithError("the update thread never reached the state");
            break;
        }
        std::thread reader;
        if (which == State::RecordLock) {
            WWeather* shared = record.get();
            reader = std::thread([&control, shared] {
                while (!control->IsCancelled()) {
                }
                shared->sem.rel();
            });
        }
        auto start = std::chrono::steady_clock::now();
        record.reset();
        double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench.SetIterationTime(took);
        slowest = std::max(slowest, took);
        if (reader.joinable())
            reader.join();
        if (which == State::StuckLookup)
            dns_resolver.lock->Unlock();
        if (!eventually([] { return !update_thread_running(); }, 10000ms)) {
            bench.SkipWithError("the update thread did not end");
            break;
        }
    }
    bench.counters["max_ms"] = slowest * 1000;
}

void deadline(benchmark::State& bench, bool inBody)
{
    std::atomic<bool> good{false};
    FakeService service([&](const std::string&, const std::string& target) {
        Reply reply = seattle_reply(target);
        if (!good && target.find("mgetmetar") != std::string::npos) {
            reply.trickle = true;
            reply.trickleFrom = inBody ? 60 : 10;
        }
        return reply;
    });
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    TestView view;
    for (auto _ : bench) {
        good = false;
        auto record = std::make_unique<WWeather>(&prefs, &view);
        auto start = std::chrono::steady_clock::now();
        record->Update();
        std::shared_ptr<WUpdateControl> control = record->UpdateControl();
        if (!eventually([&] { return control->CurrentStage() == WUpdateControl::Stage::Pausing; },
                        200000ms)) {
            bench.SkipWithError("the update never gave up");
            break;
        }
        double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench.SetIterationTime(took);
        bench.counters["seconds"] = took;
        good = true;
        record->Update(); // tries again at once
        bool recovered = eventually(
            [&] {
                if (record->sem.get() != B_OK)
                    return false;
                bool has = record->HasObservation();
                record->sem.rel();
                return has;
            },
            30000ms);
        bench.counters["recovered"] = recovered ? 1 : 0;
    }
}

} // namespace

BENCHMARK_CAPTURE(deadline, TrickledHead, false)
    ->Name("Deadline/TrickledHead")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(deadline, TrickledBody, true)
    ->Name("Deadline/TrickledBody")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

#define DESTROY_IN(name)                                                                           \
    BENCHMARK_CAPTURE(run, name, State::name)                                                      \
        ->Name("Destroy/" #name)                                                                   \
        ->UseManualTime()                                                                          \
        ->Iterations(30)                                                                           \
        ->Unit(benchmark::kMillisecond)

DESTROY_IN(Connecting);
DESTROY_IN(AwaitingCheck);
DESTROY_IN(ReadingPage);
DESTROY_IN(Pausing);
DESTROY_IN(RecordLock);
DESTROY_IN(StuckLookup);
DESTROY_IN(TLSHandshake);
DESTROY_IN(TLSReading);

BENCHMARK_MAIN();
