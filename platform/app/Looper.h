// SPDX-License-Identifier: GPL-3.0-or-later
// A looper: a thread of its own, a FIFO message queue and the handlers that
// receive those messages, one at a time, in the order they were posted.
//
// Lifecycle: a new looper is locked by the thread that created it; Run()
// starts its thread and gives up that lock. Quit() ends and deletes it: on
// the looper's own thread it stops after the current message; on another
// thread (which should hold the lock) it tells the looper's thread to stop,
// waits for it and returns when the looper is deleted. A looper that never
// ran is deleted at once. Delete a running looper only through Quit().
// Messages still queued when a looper goes away are deleted, so a sender
// waiting for a reply to one of them receives B_NO_REPLY.
//
// Threads: PostMessage, Lock and the queries may be called from any thread.
// The looper's thread holds the lock while it handles a message, so that a
// thread that calls Lock() waits until the handler has returned. Handler
// management and CurrentMessage belong to the thread holding the lock.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "app/Handler.h"
#include "kernel/OS.h"

class BMessage;

namespace BPrivate
{
class LooperPort;
}

class BLooper : public BHandler
{
public:
    explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY);
    ~BLooper() override;

    // Each copies the message (the caller keeps it), queues the copy and
    // returns at once. No handler means the preferred handler (the looper
    // itself unless set). B_BAD_PORT_ID when the looper is gone or quitting,
    // B_MISMATCHED_VALUES when the handler is not this looper's, B_BAD_HANDLER
    // when replyTo belongs to no looper.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
    status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

    // Called on the looper's thread for each message. The default handles
    // B_QUIT_REQUESTED addressed to the looper (QuitRequested, a reply with
    // the bool "result" to a waiting sender, then Quit when allowed) and
    // gives every other message to the handler's MessageReceived.
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    void MessageReceived(BMessage* message) override;
    // The message being handled: valid on the looper's thread during
    // dispatch, nullptr otherwise. The looper owns it.
    BMessage* CurrentMessage() const { return fCurrentMessage; }
    // Takes the current message over: it moves, delivery state and all,
    // into a new object that the caller deletes (and may answer later).
    // The pointer the handler was given stays valid but is left empty.
    BMessage* DetachCurrentMessage();

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const { return int32(fHandlers.size()); }
    BHandler* HandlerAt(int32 index) const;
    int32 IndexOf(BHandler* handler) const;
    BHandler* PreferredHandler() const { return fPreferred; }
    void SetPreferredHandler(BHandler* handler);

    // Starts the looper's thread; its id, or B_ALREADY_RUNNING / a thread
    // error.
    virtual thread_id Run();
    virtual void Quit();
    virtual bool QuitRequested();

    bool Lock();
    void Unlock();
    status_t LockWithTimeout(bigtime_t timeout);
    bool IsLocked() const;
    thread_id LockingThread() const;
    int32 CountLocks() const;

    // The looper's thread, or -1 before Run.
    thread_id Thread() const;
    int32 CountMessages() const;
    bool IsMessageWaiting() const { return CountMessages() > 0; }

    // The looper running on the thread, or nullptr.
    static BLooper* LooperForThread(thread_id thread);

protected:
    // Runs the message loop on the calling thread until the looper is told
    // to quit; BApplication runs its loop this way on the main thread. The
    // loop may return with the lock held once (when it saw the request to
    // quit while holding it).
    void _RunLoop();
    // Stops taking messages and deletes those still queued.
    void _ClosePort();
    bool _RunCalled() const { return fRunCalled.load(std::memory_order_acquire); }
    // Records that the loop runs (or ran) on the thread; -1 once it ended.
    void _MarkRunCalled(thread_id thread);
    void _SetLoopThread(thread_id thread);
    // Gives up the lock the creating thread has held since construction.
    void _ReleaseConstructionLock();
    // Makes the loop end before the next message.
    void _RequestQuit();

private:
    friend class BHandler;
    friend class BMessenger;

    static int32 _ThreadEntry(void* data);
    status_t _Post(BMessage&& message, BHandler* handler, BHandler* replyTo);
    BHandler* _Resolve(int32 token) const;
    void _Dispatch(BMessage& message);

    const std::shared_ptr<BPrivate::LooperPort> fPort;
    std::vector<BHandler*> fHandlers;
    BHandler* fPreferred = nullptr;
    BMessage* fCurrentMessage = nullptr;
    int32 fPriority;
    thread_id fCreator;
    std::atomic<bool> fRunCalled{false};
    // Set when the looper is deleted from outside its thread, so that the
    // thread leaves the deleting to the destructor.
    std::atomic<bool> fDeletingFromOutside{false};
};
