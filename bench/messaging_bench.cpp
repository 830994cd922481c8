// SPDX-License-Identifier: GPL-3.0-or-later
// Cross-thread messaging of the app kit:
//   Post/ThreadToLooper/F     a plain thread posts batches of messages to a
//                             looper; items/s is the rate at which the
//                             looper's handler receives them
//   Post/LooperToLooper/F     the same between two loopers: one looper's
//                             handler posts each batch to another looper's
//   RoundTrip/Synchronous     BMessenger::SendMessage with a reply: one
//                             round trip per iteration
//   RoundTrip/LooperPingPong  two loopers bounce one message back and forth
//                             by PostMessage; one round trip per item
// F is the number of fields in each message: 0 (a bare code, the common
// case) or 3 (a mouse message: "where", "buttons", "modifiers").
//
// Every batch is waited for before the next starts, so the figures count
// the receiving side in full.

#include <benchmark/benchmark.h>

#include <atomic>

#include "app/AppDefs.h"
#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "app/Messenger.h"
#include "kernel/OS.h"

namespace
{

constexpr uint32 kWork = four_cc("work");
constexpr uint32 kGo = four_cc("go  ");
constexpr uint32 kPing = four_cc("ping");
constexpr int32 kBatch = 10000;

BMessage make_message(int64 fields)
{
    BMessage message(kWork);
    if (fields > 0) {
        message.AddPoint("where", BPoint(10, 20));
        message.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
        message.AddInt32("modifiers", 0);
    }
    return message;
}

// Counts the messages it receives and releases a semaphore after each
// complete batch.
class Counter : public BHandler
{
public:
    Counter()
        : fDone(create_sem(0, "batch done"))
    {
    }
    ~Counter() override { delete_sem(fDone); }
    void MessageReceived(BMessage*) override
    {
        if (++fReceived == kBatch) {
            fReceived = 0;
            release_sem(fDone);
        }
    }
    void WaitForBatch() { acquire_sem(fDone); }

private:
    int32 fReceived = 0; // the looper's thread only
    sem_id fDone;
};

// Posts a batch of copies of its message to the counter on every kGo.
class Producer : public BHandler
{
public:
    Producer(BLooper* target, BHandler* counter, BMessage message)
        : fTarget(target)
        , fCounter(counter)
        , fMessage(std::move(message))
    {
    }
    void MessageReceived(BMessage*) override
    {
        for (int32 i = 0; i < kBatch; i++)
            fTarget->PostMessage(&fMessage, fCounter);
    }

private:
    BLooper* fTarget;
    BHandler* fCounter;
    BMessage fMessage;
};

// A running looper with one handler of type H.
template <typename H>
struct Running {
    BLooper* looper;
    H* handler;

    template <typename... Args>
    explicit Running(Args&&... args)
        : looper(new BLooper("bench looper"))
        , handler(new H(std::forward<Args>(args)...))
    {
        looper->AddHandler(handler);
        looper->Run();
    }
    ~Running()
    {
        if (looper->Lock())
            looper->Quit();
        delete handler;
    }
};

void ThreadToLooper(benchmark::State& state)
{
    Running<Counter> consumer;
    BMessage message = make_message(state.range(0));
    for (auto _ : state) {
        for (int32 i = 0; i < kBatch; i++)
            consumer.looper->PostMessage(&message, consumer.handler);
        consumer.handler->WaitForBatch();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void LooperToLooper(benchmark::State& state)
{
    Running<Counter> consumer;
    Running<Producer> producer(consumer.looper, consumer.handler, make_message(state.range(0)));
    for (auto _ : state) {
        producer.looper->PostMessage(kGo, producer.handler);
        consumer.handler->WaitForBatch();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

class Answerer : public BHandler
{
public:
    void MessageReceived(BMessage* message) override { message->SendReply(B_REPLY); }
};

void Synchronous(benchmark::State& state)
{
    Running<Answerer> answerer;
    BMessenger messenger(answerer.handler);
    BMessage ping(kPing);
    BMessage reply;
    for (auto _ : state) {
        if (messenger.SendMessage(&ping, &reply) != B_OK || reply.what != B_REPLY) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Bounces kPing to its partner until the count in the message runs out.
class Bouncer : public BHandler
{
public:
    BLooper* partnerLooper = nullptr;
    BHandler* partner = nullptr;
    sem_id done = -1;

    void MessageReceived(BMessage* message) override
    {
        int32 left = 0;
        message->FindInt32("left", &left);
        if (left == 0) {
            release_sem(done);
            return;
        }
        message->ReplaceInt32("left", left - 1);
        partnerLooper->PostMessage(message, partner);
    }
};

void LooperPingPong(benchmark::State& state)
{
    constexpr int32 kRoundTrips = 1000;
    Running<Bouncer> a;
    Running<Bouncer> b;
    sem_id done = create_sem(0, "ping pong done");
    a.handler->partnerLooper = b.looper;
    a.handler->partner = b.handler;
    a.handler->done = done;
    b.handler->partnerLooper = a.looper;
    b.handler->partner = a.handler;
    b.handler->done = done;
    BMessage ping(kPing);
    ping.AddInt32("left", 2 * kRoundTrips);
    for (auto _ : state) {
        a.looper->PostMessage(&ping, a.handler);
        acquire_sem(done);
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
    delete_sem(done);
}

} // namespace

BENCHMARK(ThreadToLooper)->Name("Post/ThreadToLooper")->Arg(0)->Arg(3)->UseRealTime();
BENCHMARK(LooperToLooper)->Name("Post/LooperToLooper")->Arg(0)->Arg(3)->UseRealTime();
BENCHMARK(Synchronous)->Name("RoundTrip/Synchronous")->UseRealTime();
BENCHMARK(LooperPingPong)->Name("RoundTrip/LooperPingPong")->UseRealTime();

BENCHMARK_MAIN();
