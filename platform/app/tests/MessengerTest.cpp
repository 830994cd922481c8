// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Messenger.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "app/AppDefs.h"
#include "app/Looper.h"
#include "app/tests/AppTestSupport.h"
#include "support/tests/eventually.h"

namespace
{

constexpr uint32 kAsk = four_cc("ask ");
constexpr uint32 kAnswer = four_cc("answ");
// Long enough never to pass in a healthy run; a broken run fails instead
// of hanging.
constexpr bigtime_t kSafetyTimeout = 10000000;

// Runs a synchronous send on its own thread so that the test can act while
// the sender waits, and can fail on time instead of hanging.
class WaitingSender
{
public:
    WaitingSender(BMessenger target, uint32 what)
        : fThread([this, target, what] {
            BMessage message(what);
            fStatus = target.SendMessage(&message, &fReply, B_INFINITE_TIMEOUT, kSafetyTimeout);
            fDone = true;
        })
    {
    }
    ~WaitingSender()
    {
        if (fThread.joinable())
            fThread.join();
    }

    // True once the send has returned; fails the test when it does not
    // return in time.
    bool Finished()
    {
        bool finished = eventually([this] { return fDone.load(); });
        if (finished)
            fThread.join();
        EXPECT_TRUE(finished) << "the synchronous sender is still waiting";
        return finished;
    }
    status_t Status() const { return fStatus; }
    const BMessage& Reply() const { return fReply; }

private:
    BMessage fReply;
    std::atomic<status_t> fStatus{B_ERROR};
    std::atomic<bool> fDone{false};
    std::thread fThread;
};

} // namespace

TEST(Messenger, SynchronousSendGetsTheReply)
{
    auto* looper = new FunctionLooper([](BMessage* message) {
        EXPECT_TRUE(message->IsSourceWaiting());
        BMessage reply(kAnswer);
        reply.AddInt32("value", message->GetInt32("value", 0) * 2);
        EXPECT_EQ(message->SendReply(&reply), B_OK);
        EXPECT_FALSE(message->IsSourceWaiting());
        EXPECT_EQ(message->SendReply(&reply), B_DUPLICATE_REPLY);
    });
    looper->Run();
    BMessenger messenger(looper);
    ASSERT_TRUE(messenger.IsValid());

    BMessage question(kAsk);
    question.AddInt32("value", 21);
    BMessage reply;
    ASSERT_EQ(messenger.SendMessage(&question, &reply, B_INFINITE_TIMEOUT, kSafetyTimeout), B_OK);
    EXPECT_EQ(reply.what, kAnswer);
    EXPECT_EQ(reply.GetInt32("value", 0), 42);
    EXPECT_TRUE(reply.IsReply());
    ASSERT_NE(reply.Previous(), nullptr);
    EXPECT_EQ(reply.Previous()->what, kAsk);
    EXPECT_FALSE(question.WasDelivered()) << "the sender's own message is not the delivered copy";
    quit_looper(looper);
}

TEST(Messenger, SynchronousSendBetweenTwoLoopers)
{
    // The view's pattern: one looper's handler asks another looper and
    // waits, then answers its own caller.
    auto* window = new FunctionLooper([](BMessage* message) {
        BMessage reply(kAnswer);
        reply.AddBool("saved", true);
        message->SendReply(&reply);
    });
    window->Run();
    BMessenger toWindow(window);

    auto* view = new FunctionLooper([&](BMessage* message) {
        BMessage answer;
        status_t status = toWindow.SendMessage(kAsk, &answer);
        BMessage reply(kAnswer);
        reply.AddInt32("status", status);
        reply.AddBool("saved", answer.GetBool("saved", false));
        message->SendReply(&reply);
    });
    view->Run();

    BMessage reply;
    ASSERT_EQ(BMessenger(view).SendMessage(kAsk, &reply), B_OK);
    EXPECT_EQ(reply.GetInt32("status", B_ERROR), B_OK);
    EXPECT_TRUE(reply.GetBool("saved", false));
    quit_looper(view);
    quit_looper(window);
}

TEST(Messenger, ReplyTimeOutAndLateReply)
{
    BMessage* kept = nullptr; // handed from the looper's thread under its lock
    auto* looper = new FunctionLooper([&](BMessage*) {});
    FunctionHandler* keeper = new FunctionHandler([&](BMessage*) {
        kept = keeper->Looper()->DetachCurrentMessage(); // answered later, or never
    });
    looper->AddHandler(keeper);
    looper->Run();

    BMessage question(kAsk);
    BMessage reply;
    bigtime_t start = system_time();
    EXPECT_EQ(BMessenger(keeper).SendMessage(&question, &reply, B_INFINITE_TIMEOUT, 50000),
              B_TIMED_OUT);
    EXPECT_GE(system_time() - start, 50000);

    ASSERT_TRUE(looper->Lock());
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsSourceWaiting()) << "the sender gave up";
    EXPECT_EQ(kept->SendReply(kAnswer), B_BAD_PORT_ID);
    delete kept;
    looper->Quit();
    delete keeper;
}

TEST(Messenger, SenderGetsNoReplyWhenTheMessageGoesUnanswered)
{
    struct Case {
        const char* what;
        std::function<void(BMessage*, BLooper*)> onAsk; // on the looper's thread
    } cases[] = {
        {"handler ignores it", [](BMessage*, BLooper*) {}},
        {"handler quits the looper", [](BMessage*, BLooper* looper) { looper->Quit(); }},
        {"handler detaches and deletes it",
         [](BMessage*, BLooper* looper) { delete looper->DetachCurrentMessage(); }},
    };
    for (const Case& c : cases) {
        FunctionLooper* looper = nullptr;
        looper = new FunctionLooper([&](BMessage* message) { c.onAsk(message, looper); });
        BMessenger messenger(looper);
        thread_id thread = looper->Run();
        WaitingSender sender(messenger, kAsk);
        ASSERT_TRUE(sender.Finished()) << c.what;
        EXPECT_EQ(sender.Status(), B_OK) << c.what;
        EXPECT_EQ(sender.Reply().what, uint32(B_NO_REPLY)) << c.what;
        if (messenger.LockTarget())
            looper->Quit();
        join_looper_thread(thread);
    }
}

TEST(Messenger, SenderIsFreedWhenTheLooperQuitsBeforeAnswering)
{
    // Each question is queued before the looper runs, and the test holds
    // the looper's lock, so the looper's thread cannot answer before the
    // test has quit it (or removed the handler).
    struct Case {
        const char* what;
        bool removeHandler; // else quit the looper
    } cases[] = {{"another thread quits the looper", false},
                 {"the handler is removed meanwhile", true}};
    for (const Case& c : cases) {
        auto* looper = new FunctionLooper([](BMessage* message) { message->SendReply(kAnswer); });
        auto* handler = new FunctionHandler([](BMessage* message) { message->SendReply(kAnswer); });
        looper->AddHandler(handler);
        ASSERT_TRUE(looper->Lock()); // a second level on top of the construction lock
        WaitingSender sender(BMessenger(c.removeHandler ? static_cast<BHandler*>(handler) : looper),
                             kAsk);
        ASSERT_TRUE(eventually([&] { return looper->CountMessages() == 1; })) << c.what;
        looper->Run(); // gives up the construction lock; the test still holds one level
        if (c.removeHandler) {
            looper->RemoveHandler(handler);
            looper->Unlock();
        } else {
            looper->Quit();
        }
        ASSERT_TRUE(sender.Finished()) << c.what;
        EXPECT_EQ(sender.Status(), B_OK) << c.what;
        EXPECT_EQ(sender.Reply().what, uint32(B_NO_REPLY)) << c.what;
        if (c.removeHandler)
            quit_looper(looper);
        delete handler;
    }

    // The looper quits itself while the question waits behind.
    FunctionLooper* looper = nullptr;
    looper = new FunctionLooper([&](BMessage* message) {
        if (message->what != kAsk)
            looper->Quit();
        else
            message->SendReply(kAnswer);
    });
    BMessenger messenger(looper);
    looper->PostMessage(B_PULSE);
    WaitingSender sender(messenger, kAsk);
    ASSERT_TRUE(eventually([&] { return looper->CountMessages() == 2; }));
    thread_id thread = looper->Run();
    ASSERT_TRUE(sender.Finished());
    EXPECT_EQ(sender.Reply().what, uint32(B_NO_REPLY));
    join_looper_thread(thread);
}

TEST(Messenger, StaleTargetsFailWithoutCrashing)
{
    auto* looper = new FunctionLooper(nullptr);
    auto* handler = new FunctionHandler([](BMessage*) {});
    looper->AddHandler(handler);
    looper->Run();
    BMessenger toLooper(looper);
    BMessenger toHandler(handler);
    BMessenger toPreferred(nullptr, looper);
    ASSERT_TRUE(toHandler.IsValid());
    ASSERT_TRUE(toPreferred.IsValid());

    // A removed handler: its looper lives on.
    ASSERT_TRUE(looper->Lock());
    looper->RemoveHandler(handler);
    looper->Unlock();
    BMessage reply;
    EXPECT_FALSE(toHandler.IsValid());
    EXPECT_EQ(toHandler.SendMessage(kAsk), B_BAD_HANDLER);
    EXPECT_EQ(toHandler.SendMessage(kAsk, &reply), B_BAD_HANDLER);
    EXPECT_FALSE(toHandler.LockTarget());
    delete handler;
    EXPECT_EQ(toHandler.SendMessage(kAsk), B_BAD_HANDLER);

    // A quit looper.
    quit_looper(looper);
    for (BMessenger* stale : {&toLooper, &toPreferred}) {
        EXPECT_FALSE(stale->IsValid());
        EXPECT_EQ(stale->SendMessage(kAsk), B_BAD_PORT_ID);
        EXPECT_EQ(stale->SendMessage(kAsk, &reply), B_BAD_PORT_ID);
        EXPECT_FALSE(stale->LockTarget());
        BLooper* targetLooper = looper;
        EXPECT_EQ(stale->Target(&targetLooper), nullptr);
        EXPECT_EQ(targetLooper, nullptr);
    }

    // A thread that waits to lock a looper while the looper quits fails
    // instead of getting the lock of a looper that is gone: the looper keeps
    // its lock from the message that quits it until it is deleted.
    std::atomic<int> lockResult{-1};
    std::thread locker;
    FunctionLooper* busy = nullptr;
    busy = new FunctionLooper([&](BMessage*) {
        BMessenger toBusy(busy);
        locker = std::thread([toBusy, &lockResult] {
            bool locked = toBusy.LockTarget();
            lockResult = locked ? 1 : 0;
            if (locked)
                toBusy.Target(nullptr)->Looper()->Unlock();
        });
        busy->Quit();
    });
    BMessenger toBusy(busy);
    busy->PostMessage(kAsk);
    thread_id busyThread = busy->Run();
    // Once the looper is gone its thread has long finished with `locker`.
    ASSERT_TRUE(eventually([&] { return lockResult != -1 && !toBusy.IsValid(); }));
    locker.join();
    EXPECT_EQ(lockResult, 0);
    join_looper_thread(busyThread);

    // Messengers that never had a target.
    BMessenger empty;
    status_t result = B_OK;
    FunctionHandler loose([](BMessage*) {});
    BMessenger toLoose(&loose, nullptr, &result);
    EXPECT_EQ(result, B_MISMATCHED_VALUES);
    BMessenger(nullptr, nullptr, &result);
    EXPECT_EQ(result, B_BAD_VALUE);
    for (BMessenger* never : {&empty, &toLoose}) {
        EXPECT_FALSE(never->IsValid());
        EXPECT_EQ(never->SendMessage(kAsk), B_BAD_PORT_ID);
    }
}

TEST(Messenger, SynchronousSendToItselfFailsAtOnce)
{
    std::atomic<status_t> fromOwnThread{B_OK};
    std::atomic<bool> done{false};
    auto* looper = new FunctionLooper([&](BMessage* message) {
        if (message->what != kAsk)
            return;
        BMessage reply;
        fromOwnThread = BMessenger(message->ReturnAddress()).SendMessage(kAnswer, &reply);
        done = true;
    });
    looper->Run();
    BMessenger messenger(looper);
    // The reply target is the looper itself, so ReturnAddress leads back to it.
    ASSERT_EQ(looper->PostMessage(kAsk, looper, looper), B_OK);
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    EXPECT_EQ(fromOwnThread, B_MESSAGE_TO_SELF);

    // Holding the target's lock would keep the answer from ever coming.
    ASSERT_TRUE(looper->Lock());
    BMessage reply;
    EXPECT_EQ(messenger.SendMessage(kAsk, &reply), B_WOULD_BLOCK);
    EXPECT_EQ(looper->CountMessages(), 0);
    looper->Quit();
}

TEST(Messenger, AsynchronousRepliesReachTheReplyTarget)
{
    std::atomic<bool> gotReply{false};
    auto* asker = new FunctionLooper([&](BMessage* message) {
        EXPECT_EQ(message->what, kAnswer);
        EXPECT_TRUE(message->IsReply());
        EXPECT_EQ(message->GetInt32("n", 0), 7);
        ASSERT_NE(message->Previous(), nullptr);
        EXPECT_EQ(message->Previous()->what, kAsk);
        gotReply = true;
    });
    auto* answerer = new FunctionLooper([](BMessage* message) {
        EXPECT_FALSE(message->IsSourceWaiting());
        EXPECT_TRUE(message->ReturnAddress().IsValid());
        BMessage reply(kAnswer);
        reply.AddInt32("n", 7);
        EXPECT_EQ(message->SendReply(&reply), B_OK);
        EXPECT_EQ(message->SendReply(kAnswer), B_DUPLICATE_REPLY);
    });
    asker->Run();
    answerer->Run();
    ASSERT_EQ(BMessenger(answerer).SendMessage(kAsk, asker), B_OK);
    ASSERT_TRUE(eventually([&] { return gotReply.load(); }));
    quit_looper(answerer);
    quit_looper(asker);
}

TEST(Messenger, UnknownMessagesToWaitingSendersAreAnswered)
{
    auto* looper = new BLooper("plain");
    auto* handler = new BHandler("plain handler");
    looper->AddHandler(handler);
    looper->Run();
    BMessage reply;
    ASSERT_EQ(BMessenger(handler).SendMessage(kAsk, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
    quit_looper(looper);
    delete handler;
}

TEST(Messenger, FlattenedMessengersFindTheirLooperAgain)
{
    std::atomic<int> received{0};
    auto* looper = new FunctionLooper([&](BMessage*) { received++; });
    looper->Run();
    BMessage holder;
    holder.AddMessenger("target", BMessenger(looper));
    std::string bytes(size_t(holder.FlattenedSize()), '\0');
    ASSERT_EQ(holder.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);

    BMessage restored;
    ASSERT_EQ(restored.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    BMessenger messenger;
    ASSERT_EQ(restored.FindMessenger("target", &messenger), B_OK);
    EXPECT_EQ(messenger, BMessenger(looper));
    ASSERT_EQ(messenger.SendMessage(kAsk), B_OK);
    ASSERT_TRUE(eventually([&] { return received == 1; }));

    quit_looper(looper);
    ASSERT_EQ(restored.FindMessenger("target", &messenger), B_OK);
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage(kAsk), B_BAD_PORT_ID);
}
