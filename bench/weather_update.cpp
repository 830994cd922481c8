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
// Each iteration starts an update, waits until the thread is in the state,
// and times the destructor alone (manual time, milliseconds); "max_ms" is
// the slowest iteration. The goal is below 100 ms in every state.
//
// parse_metar writes unknown groups to stdout; run with >/dev/null.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <sys/syscall.h>
#include <thread>

#include "http/Socket_IO.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace
{

enum class State { Connecting, AwaitingCheck, ReadingPage, Pausing, RecordLock, StuckLookup };

void run(benchmark::State& bench, State which)
{
    std::atomic<bool> answer{false};
    std::unique_ptr<FullListener> full;
    std::unique_ptr<FakeService> service;
    uint16 port = 0;
    if (which == State::Connecting) {
        full = std::make_unique<FullListener>();
        port = full->Port();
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

} // namespace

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

BENCHMARK_MAIN();
