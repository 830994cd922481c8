// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: a looper whose loop runs on the thread that
// calls Run() (the main thread), and the process's global `be_app`.
//
// Only one exists at a time: a second one fails InitCheck with
// B_NOT_ALLOWED and does not become be_app. Run() returns once the
// application quits: through Quit(), or through B_QUIT_REQUESTED when
// QuitRequested() agrees. The default QuitRequested asks every registered
// window, in the order they were registered, with a synchronous
// B_QUIT_REQUESTED and refuses at the first window that refuses; a window
// that agrees is gone (within two seconds) before the next one is asked,
// so that the windows it closes on its way are not asked meanwhile. Windows
// register themselves through AddWindow (the interface kit does so for
// every window); a registered looper that never ran is asked directly.
//
// Unlike other loopers the application object is not deleted by Quit: the
// code that created it deletes it after Run() has returned.
#pragma once

#include <atomic>
#include <string>

#include "app/Looper.h"
#include "app/Messenger.h"

class BApplication : public BLooper
{
public:
    explicit BApplication(const char* signature);
    BApplication(const char* signature, status_t* error);
    ~BApplication() override;

    // B_OK; B_BAD_VALUE for a signature that is not "application/...";
    // B_NOT_ALLOWED while another application object exists.
    status_t InitCheck() const { return fInitStatus; }
    const char* Signature() const { return fSignature.c_str(); }

    // Handles B_READY_TO_RUN first (ReadyToRun), then the queued messages,
    // on the calling thread; returns when the application quits. Gives the
    // calling thread's id, or the InitCheck error / B_ALREADY_RUNNING.
    thread_id Run() override;
    // On the loop's thread: the loop ends after this message. On another
    // thread: the loop is told to end; the caller does not wait for it.
    void Quit() override;
    bool QuitRequested() override;
    // Also handles B_READY_TO_RUN and B_ABOUT_REQUESTED addressed to the
    // application.
    void DispatchMessage(BMessage* message, BHandler* handler) override;

    // Called once the loop runs, before any queued message. Does nothing.
    virtual void ReadyToRun();
    // Called for B_ABOUT_REQUESTED. Does nothing.
    virtual void AboutRequested();
    bool IsLaunching() const { return !fReady.load(std::memory_order_acquire); }

    // The windows the application asks before it quits. Thread-safe; a
    // window removes itself before it goes away.
    static void AddWindow(BLooper* window);
    static void RemoveWindow(BLooper* window);
    static int32 CountWindows();
    // The index-th window; safe to use only while it is locked.
    static BLooper* WindowAt(int32 index);
    // For after Run: waits for `windowThread` (a window's thread, which
    // still deletes its views, and so may write settings, once Run has
    // returned; none when negative), then until the remaining windows, such
    // as an error box shown on the way out, have closed.
    static void WaitForWindowsToEnd(thread_id windowThread);

private:
    void _Init(const char* signature);
    bool _QuitAllWindows();

    std::string fSignature;
    status_t fInitStatus = B_NO_INIT;
    std::atomic<bool> fReady{false};
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

// Posts `what` to the application from any thread, also one that runs
// while the application is being made or deleted; B_BAD_VALUE while there
// is none.
status_t post_to_application(uint32 what);
