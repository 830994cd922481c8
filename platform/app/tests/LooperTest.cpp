// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Looper.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "app/AppDefs.h"
#include "app/Messenger.h"
#include "app/tests/AppTestSupport.h"
#include "support/tests/eventually.h"

namespace
{

// Exercises BLooper with real threads: delivery order, the current message, locking, the ways to
// quit and the checks made when posting. Most tests create a FunctionLooper on the heap, give it
// or its handlers lambdas, start it with Run and wait for the outcome with eventually, because the
// lambdas run on the looper's thread. Quitting deletes a looper, so its pointer must not be used
// afterwards; a BMessenger made beforehand can still tell whether it exists.
constexpr uint32 kWork = four_cc("work");

// One received message: the index of the handler that got it, and the sender and sequence read
// from its fields, -1 where a field is missing.
struct Delivery {
    int32 handler;
    int32 sender;
    int32 sequence;
};

} // namespace

TEST(Looper, DeliversInPostingOrderToTheAddressedHandler)
{
    constexpr int kHandlers = 3;
    constexpr int kSenders = 4;
    constexpr int kPerSender = 2000;

    // Written on the looper's thread only; read after it has quit.
    std::vector<Delivery> deliveries;
    std::atomic<int> received{0};
    auto* looper = new FunctionLooper(nullptr);
    std::vector<FunctionHandler*> handlers;
    for (int h = 0; h < kHandlers; h++) {
        // h is captured by value, since each handler has to keep its own index after the loop has
        // moved on.
        handlers.push_back(new FunctionHandler([&, h](BMessage* message) {
            deliveries.push_back(
                {h, message->GetInt32("sender", -1), message->GetInt32("sequence", -1)});
            EXPECT_EQ(message->GetInt32("for", -1), h) << "delivered to the wrong handler";
            received++;
        }));
        looper->AddHandler(handlers.back());
    }
    looper->Run();

    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; s++) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < kPerSender; i++) {
                BMessage message(kWork);
                // Spreads each sender's messages over the handlers in turn: sender 2 starts with
                // (0 + 2) % 3 = 2, then goes on to 0 and 1.
                int32 target = (i + s) % kHandlers;
                message.AddInt32("for", target);
                message.AddInt32("sender", s);
                message.AddInt32("sequence", i);
                EXPECT_EQ(looper->PostMessage(&message, handlers[size_t(target)]), B_OK);
            }
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    // All 4 * 2000 = 8000 messages must be in before the looper quits, because quitting does not
    // wait for those still queued.
    ASSERT_TRUE(eventually([&] { return received == kSenders * kPerSender; }))
        << "only " << received << " messages arrived";

    // Returns once the looper is gone, so from here on the deliveries can be read without a lock
    // and the handlers deleted.
    quit_looper(looper);
    for (FunctionHandler* handler : handlers)
        delete handler; // the looper let them go when it quit

    // Each sender's messages arrive in the order it posted them.
    std::vector<int32> next(kSenders, 0);
    for (const Delivery& d : deliveries) {
        // Stops at a missing sender field, whose -1 would otherwise become a huge index into next.
        ASSERT_GE(d.sender, 0);
        EXPECT_EQ(d.sequence, next[size_t(d.sender)]) << "sender " << d.sender;
        // Continues from the sequence seen, not the one expected, so one lost message is reported
        // once and not again for each later one.
        next[size_t(d.sender)] = d.sequence + 1;
    }
}

TEST(Looper, CurrentMessageIsTheOneBeingHandled)
{
    std::atomic<bool> checked{false};
    BLooper* seenLooper = nullptr;
    // Declared before the lambda is made, because the lambda reads this variable by reference to
    // find its own looper.
    FunctionHandler* handler = nullptr;
    handler = new FunctionHandler([&](BMessage* message) {
        BLooper* looper = handler->Looper();
        seenLooper = looper;
        EXPECT_EQ(looper->CurrentMessage(), message);
        EXPECT_EQ(looper->CurrentMessage()->GetInt32("value", 0), 17);
        EXPECT_TRUE(looper->IsLocked()) << "the looper's thread holds the lock while dispatching";
        EXPECT_EQ(looper->Thread(), find_thread(nullptr));
        EXPECT_EQ(BLooper::LooperForThread(find_thread(nullptr)), looper);
        // Set last: the test thread reads seenLooper only after it has seen this flag.
        checked = true;
    });
    auto* looper = new FunctionLooper(nullptr);
    looper->AddHandler(handler);
    EXPECT_EQ(handler->Looper(), looper);
    thread_id thread = looper->Run();
    ASSERT_GT(thread, 0);
    EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);

    BMessage message(kWork);
    message.AddInt32("value", 17);
    ASSERT_EQ(looper->PostMessage(&message, handler), B_OK);
    ASSERT_TRUE(eventually([&] { return checked.load(); }));
    EXPECT_EQ(seenLooper, looper);

    // The flag can be seen while the handler is still returning. Taking the lock waits for the
    // dispatch to end, so CurrentMessage is null by then.
    ASSERT_TRUE(looper->Lock());
    EXPECT_EQ(looper->CurrentMessage(), nullptr) << "no message outside of dispatch";
    // Quit uses up the lock along with the looper, so no Unlock follows. The handler is only
    // detached, and stays the test's to delete.
    looper->Quit();
    EXPECT_EQ(handler->Looper(), nullptr);
    delete handler;
}

TEST(Looper, LockFromAnotherThreadWaitsForTheHandler)
{
    std::mutex gateMutex;
    gateMutex.lock(); // the handler blocks on this until the test opens it
    std::atomic<bool> inHandler{false};
    std::atomic<bool> handlerDone{false};
    auto* looper = new FunctionLooper([&](BMessage*) {
        inHandler = true;
        gateMutex.lock();
        gateMutex.unlock();
        handlerDone = true;
    });
    looper->Run();
    ASSERT_EQ(looper->PostMessage(kWork), B_OK);
    // Without this wait the lock could be tried before the handler has started, when it may well
    // be free.
    ASSERT_TRUE(eventually([&] { return inHandler.load(); }));

    EXPECT_EQ(looper->LockWithTimeout(20000), B_TIMED_OUT)
        << "the lock is free while a handler runs";
    std::atomic<bool> locked{false};
    std::atomic<bool> doneWhenLocked{false};
    std::thread other([&] {
        if (looper->Lock()) {
            // Read while the lock is held: the handler sets its flag before it returns, so a lock
            // granted only after the dispatch must find it true.
            doneWhenLocked = handlerDone.load();
            locked = true;
            looper->Unlock();
        }
    });
    // The other thread may reach Lock before or after the gate opens; the expectations hold either
    // way.
    gateMutex.unlock();
    other.join();
    EXPECT_TRUE(locked);
    EXPECT_TRUE(doneWhenLocked) << "Lock returned before the handler finished";
    quit_looper(looper);
}

TEST(Looper, QuitEndsAndDeletesTheLooper)
{
    // From another thread, holding the lock: returns once the looper is gone.
    bool deleted = false;
    auto* looper = new FunctionLooper(nullptr, &deleted);
    looper->Run();
    // Made while the looper still exists, as the pointer is useless after Quit.
    BMessenger messenger(looper);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(messenger.IsValid());

    // From its own thread: stops after the current message.
    std::atomic<int> handled{0};
    FunctionLooper* self = nullptr;
    self = new FunctionLooper([&](BMessage*) {
        handled++;
        // No Lock is needed here, because the looper's thread already holds it while dispatching.
        self->Quit();
    });
    BMessenger toSelf(self);
    // Both messages are queued before Run, so the expected count of 1 does not depend on timing.
    self->PostMessage(kWork);
    self->PostMessage(kWork); // queued behind the one that quits
    thread_id selfThread = self->Run();
    ASSERT_TRUE(eventually([&] { return !toSelf.IsValid(); }));
    join_looper_thread(selfThread);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(toSelf.SendMessage(kWork), B_BAD_PORT_ID);

    // Deleted directly while its thread idles: the thread is stopped first.
    bool deletedDirectly = false;
    auto* direct = new FunctionLooper(nullptr, &deletedDirectly);
    thread_id directThread = direct->Run();
    BMessenger toDirect(direct);
    delete direct;
    EXPECT_TRUE(deletedDirectly);
    EXPECT_FALSE(toDirect.IsValid());
    EXPECT_EQ(wait_for_thread(directThread, nullptr), B_BAD_THREAD_ID) << "already waited for";

    // Never run: deleted at once.
    bool deletedUnrun = false;
    auto* unrun = new FunctionLooper(nullptr, &deletedUnrun);
    // The creating thread still holds the lock of a looper that never ran, so Quit can be called
    // without Lock.
    unrun->Quit();
    EXPECT_TRUE(deletedUnrun);
}

TEST(Looper, QuitRequestedDecidesAboutQuitting)
{
    class Reluctant : public BLooper
    {
    public:
        // Atomic because the test thread changes it while the looper's thread may be reading it.
        std::atomic<bool> allow{false};
        bool QuitRequested() override { return allow; }
    };
    auto* looper = new Reluctant;
    thread_id thread = looper->Run();
    BMessenger messenger(looper);

    BMessage reply;
    ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_REPLY));
    // The default is the opposite of the expected answer, so a reply without the field fails too.
    EXPECT_FALSE(reply.GetBool("result", true));
    EXPECT_TRUE(messenger.IsValid());

    looper->allow = true;
    ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
    EXPECT_TRUE(reply.GetBool("result", false));
    ASSERT_TRUE(eventually([&] { return !messenger.IsValid(); }));
    join_looper_thread(thread);
}

TEST(Looper, PostingChecksHandlersAndMessages)
{
    auto* looper = new FunctionLooper(nullptr);
    auto* other = new FunctionLooper(nullptr);
    // Belongs to no looper at all, while foreign below belongs to a looper other than the one
    // posted to.
    FunctionHandler stranger([](BMessage*) {});
    auto* foreign = new FunctionHandler([](BMessage*) {});
    other->AddHandler(foreign);
    looper->Run();

    EXPECT_EQ(looper->PostMessage(static_cast<BMessage*>(nullptr)), B_BAD_VALUE);
    EXPECT_EQ(looper->PostMessage(kWork, &stranger), B_MISMATCHED_VALUES);
    EXPECT_EQ(looper->PostMessage(kWork, foreign), B_MISMATCHED_VALUES);
    EXPECT_EQ(looper->PostMessage(kWork, looper, &stranger), B_BAD_HANDLER)
        << "a reply target must belong to a looper";
    // Only the target must belong to the looper posted to; the handler for replies may live in
    // another one.
    EXPECT_EQ(looper->PostMessage(kWork, looper, foreign), B_OK);

    // A handler belongs to one looper at a time.
    looper->AddHandler(foreign);
    EXPECT_EQ(foreign->Looper(), other);
    EXPECT_FALSE(looper->RemoveHandler(foreign));
    EXPECT_FALSE(looper->RemoveHandler(looper));

    // Deleting a handler takes it out of its looper.
    EXPECT_EQ(other->CountHandlers(), 2);
    delete foreign;
    EXPECT_EQ(other->CountHandlers(), 1);

    quit_looper(looper);
    other->Quit(); // never ran; the creating thread still holds its lock
}
