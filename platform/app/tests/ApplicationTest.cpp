// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/AppDefs.h"
#include "app/tests/AppTestSupport.h"
#include "support/tests/eventually.h"

namespace
{

constexpr char kSignature[] = "application/x-vnd.Quarvel-Nimbolo";
constexpr uint32 kHello = four_cc("helo");

class RecordingApp : public BApplication
{
public:
    RecordingApp()
        : BApplication(kSignature)
    {
    }
    void ReadyToRun() override { Record("ready"); }
    void AboutRequested() override { Record("about"); }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kHello)
            Record("hello");
        else
            BApplication::MessageReceived(message);
    }
    bool QuitRequested() override
    {
        Record("quit?");
        return BApplication::QuitRequested();
    }

    std::vector<std::string> events; // the loop's thread only
    // Stays -1 until the first event, then holds the thread of the latest one.
    thread_id loopThread = -1;

private:
    void Record(const char* event)
    {
        events.push_back(event);
        loopThread = find_thread(nullptr);
    }
};

// A window stand-in: a looper that records the quit questions it gets in
// a shared log and refuses as often as told.
class Window : public BLooper
{
public:
    Window(const char* name, std::vector<std::string>* log, std::mutex* logMutex, int refusals)
        : BLooper(name)
        , fLog(log)
        , fLogMutex(logMutex)
        , fRefusals(refusals)
    {
        // Windows are listed in the order they are created, which is the order the test expects
        // them to be asked in.
        BApplication::AddWindow(this);
    }
    // Leaving the list in the destructor lets the test take a window count of zero as proof that
    // the windows were deleted.
    ~Window() override { BApplication::RemoveWindow(this); }
    bool QuitRequested() override
    {
        std::lock_guard lock(*fLogMutex);
        // With one refusal the first question logs "no", lowers the count to 0 and posts a new
        // quit request; the next question logs "yes".
        bool agree = fRefusals == 0;
        fLog->push_back(std::string(Name()) + (agree ? " yes" : " no"));
        if (!agree) {
            fRefusals--;
            // As a real window does when it wants the user to decide later:
            // ask the application again.
            be_app->PostMessage(B_QUIT_REQUESTED);
        }
        return agree;
    }

private:
    std::vector<std::string>* fLog;
    std::mutex* fLogMutex;
    int fRefusals;
};

constexpr uint32 kCloseNow = four_cc("clos");
constexpr uint32 kPleaseClose = four_cc("plcl");

// A window that another one closes (as the weather view closes its
// information window): asked to quit, it asks its owner to close it and
// refuses; told by the owner to close, it replies and quits.
class OwnedWindow : public BLooper
{
public:
    explicit OwnedWindow(BLooper* owner)
        : BLooper("owned")
        , fOwner(owner)
    {
        BApplication::AddWindow(this);
    }
    ~OwnedWindow() override { BApplication::RemoveWindow(this); }
    bool QuitRequested() override
    {
        if (fOwner.IsValid() && fOwner.SendMessage(kPleaseClose) == B_OK)
            return false;
        return true;
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what != kCloseNow) {
            BLooper::MessageReceived(message);
            return;
        }
        fOwner = BMessenger();
        BMessage reply(B_REPLY);
        message->SendReply(&reply);
        PostMessage(B_QUIT_REQUESTED);
    }

private:
    BMessenger fOwner;
};

// The owner: agrees to quit, does some work before it stops taking
// messages (as a window leaves the screen first), and on its way out
// closes the window it owns with a synchronous request.
class OwnerWindow : public BLooper
{
public:
    OwnerWindow()
        : BLooper("owner")
    {
        BApplication::AddWindow(this);
    }
    ~OwnerWindow() override
    {
        BApplication::RemoveWindow(this);
        BMessage reply;
        (void)fOwned.SendMessage(kCloseNow, &reply);
    }
    void Quit() override
    {
        snooze(50000);
        BLooper::Quit();
    }
    void Own(BLooper* owned) { fOwned = BMessenger(owned); }

private:
    BMessenger fOwned;
};

} // namespace

TEST(Application, RunsOnTheCallingThreadUntilQuitRequested)
{
    RecordingApp app;
    ASSERT_EQ(app.InitCheck(), B_OK);
    EXPECT_EQ(be_app, &app);
    EXPECT_STREQ(app.Signature(), kSignature);
    EXPECT_TRUE(be_app_messenger.IsValid());
    EXPECT_TRUE(app.IsLaunching());

    // Queued before Run, as main does in Deskbar mode.
    ASSERT_EQ(app.PostMessage(kHello), B_OK);
    ASSERT_EQ(app.PostMessage(B_ABOUT_REQUESTED), B_OK);
    ASSERT_EQ(app.PostMessage(B_QUIT_REQUESTED), B_OK);
    ASSERT_EQ(app.PostMessage(kHello), B_OK); // after the quit: never handled

    thread_id self = find_thread(nullptr);
    EXPECT_EQ(app.Run(), self);
    EXPECT_EQ(app.loopThread, self);
    // "ready" comes first although the messages were queued before Run. The single "hello" shows
    // that the one behind the quit request was not handled.
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready", "hello", "about", "quit?"}));
    EXPECT_FALSE(app.IsLaunching());
    EXPECT_EQ(app.Run(), B_ALREADY_RUNNING);
    // Once Run has returned the application takes no more messages.
    EXPECT_EQ(be_app_messenger.SendMessage(kHello), B_BAD_PORT_ID);
}

TEST(Application, QuitFromAnotherThreadEndsRun)
{
    RecordingApp app;
    std::thread quitter([&] {
        // Waits for launching to end, so that Quit meets a running loop and "ready" is in the log.
        ASSERT_TRUE(eventually([&] { return !app.IsLaunching(); }));
        ASSERT_TRUE(app.Lock());
        app.Quit();
        // The application lives on the stack and survives Quit, so the lock must still be released
        // here, unlike with a looper that Quit deletes.
        app.Unlock();
    });
    EXPECT_EQ(app.Run(), find_thread(nullptr));
    quitter.join();
    // Calling Quit directly bypasses QuitRequested, hence no "quit?" entry.
    EXPECT_EQ(app.events, std::vector<std::string>{"ready"});
}

TEST(Application, AsksEveryWindowInOrderAndStopsAtARefusal)
{
    std::vector<std::string> log;
    std::mutex logMutex;
    RecordingApp app;
    // Allocated with new and not deleted here, because a window that agrees to quit is deleted in
    // the process.
    auto* first = new Window("first", &log, &logMutex, 0);
    auto* second = new Window("second", &log, &logMutex, 1);
    auto* third = new Window("third", &log, &logMutex, 0);
    auto* unshown = new Window("unshown", &log, &logMutex, 0); // never runs
    thread_id threads[] = {first->Run(), second->Run(), third->Run()};
    unshown->Unlock(); // asked directly by the application's thread
    EXPECT_EQ(BApplication::CountWindows(), 4);
    EXPECT_EQ(BApplication::WindowAt(0), first);

    app.PostMessage(B_QUIT_REQUESTED);
    app.Run();

    std::lock_guard lock(logMutex);
    // In the first round "first" agrees and "second" refuses, so the round stops before "third".
    // The refusal asks for another round, in which "first" is already gone and the other three
    // agree.
    EXPECT_EQ(log, (std::vector<std::string>{"first yes", "second no", "second yes", "third yes",
                                             "unshown yes"}));
    // One "quit?" for each of the two rounds.
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready", "quit?", "quit?"}));
    EXPECT_TRUE(eventually([] { return BApplication::CountWindows() == 0; }))
        << "windows that agreed have quit";
    for (thread_id thread : threads)
        join_looper_thread(thread);
}

TEST(Application, AWindowClosedByAnotherOnItsWayDoesNotStopTheQuit)
{
    RecordingApp app;
    auto* owner = new OwnerWindow;
    auto* owned = new OwnedWindow(owner);
    owner->Own(owned);
    thread_id threads[] = {owner->Run(), owned->Run()};

    // Should the application stay, the test ends it after a while.
    std::atomic<bool> done{false};
    std::atomic<bool> stuck{false};
    std::thread watchdog([&] {
        if (!eventually([&] { return done.load(); }, std::chrono::milliseconds(5000))) {
            stuck = true;
            if (app.Lock()) {
                app.Quit();
                app.Unlock();
            }
        }
    });
    app.PostMessage(B_QUIT_REQUESTED);
    app.Run();
    done = true;
    watchdog.join();
    EXPECT_FALSE(stuck) << "the application did not quit";
    EXPECT_TRUE(eventually([] { return BApplication::CountWindows() == 0; }));
    for (thread_id thread : threads)
        join_looper_thread(thread);
}

TEST(Application, OnlyOneAtATimeWithAValidSignature)
{
    status_t status = B_OK;
    {
        // The inner scope destroys the rejected application before a proper one is created below.
        BApplication bad("text/plain", &status);
        EXPECT_EQ(status, B_BAD_VALUE);
        EXPECT_EQ(bad.Run(), B_BAD_VALUE);
        EXPECT_EQ(be_app, nullptr);
    }
    BApplication app(kSignature);
    {
        BApplication second(kSignature, &status);
        EXPECT_EQ(status, B_NOT_ALLOWED);
        EXPECT_EQ(be_app, &app) << "the first application stays be_app";
    }
    // Checked again after the scope, since the destructor of the refused application must not
    // clear be_app either.
    EXPECT_EQ(be_app, &app);
}
