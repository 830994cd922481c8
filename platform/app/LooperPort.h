// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to the app kit: the part of a looper that others may hold on to.
//
// A LooperPort is the looper's message queue, its table of handler tokens
// and its lock. Loopers, messengers and pending replies share it by
// reference count, so it outlives the looper: once the looper is gone the
// port is closed and every operation on it fails cleanly (B_BAD_PORT_ID,
// a failed lock) instead of touching freed memory. Ports are found by
// token in a process-wide registry, which is how a flattened messenger
// finds its looper again. Every operation is thread-safe.
//
// The queue is built for throughput: messages are held by value, so a
// message without fields costs no allocation beyond the queue's storage,
// which the producer and the consumer swap back and forth; producers
// append under one mutex and wake the consumer only when it sleeps; the
// consumer takes the whole queue in one swap. The looper lock is a
// separate recursive lock whose uncontended path is a single atomic
// operation, so that posting never waits for a handler to finish.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/Message.h"
#include "kernel/OS.h"

class BHandler;
class BLooper;

namespace BPrivate
{

// Tokens of handlers and ports come from one process-wide counter and are
// never reused.
int32 new_token();

class LooperPort
{
public:
    static std::shared_ptr<LooperPort> Create(BLooper* looper);
    // The open or closed port of the token, or nullptr when none exists.
    static std::shared_ptr<LooperPort> Find(int32 token);
    // The open port whose loop runs on the thread, or nullptr.
    static std::shared_ptr<LooperPort> FindByThread(thread_id thread);

    ~LooperPort();
    LooperPort(const LooperPort&) = delete;
    LooperPort& operator=(const LooperPort&) = delete;

    int32 Token() const { return fToken; }

    // Queues the message for the handler with this token (or the preferred
    // handler). B_BAD_PORT_ID once closed or told to quit, B_BAD_HANDLER
    // when the handler does not belong to the looper; the message is
    // dropped then.
    status_t Enqueue(BMessage&& message, int32 handlerToken);
    // For the looper's thread: waits until messages are queued and swaps
    // them all into *batch (in order; *batch must be empty), or returns
    // false once told to quit.
    bool WaitForMessages(std::vector<BMessage>* batch);
    void RequestQuit();
    bool QuitRequested() const { return fQuitRequested.load(std::memory_order_acquire); }
    int32 CountQueued() const;
    // Refuses further messages and hands back those still queued.
    std::vector<BMessage> Close();
    bool IsOpen() const;

    void AddHandler(int32 token, BHandler* handler);
    void RemoveHandler(int32 token);
    bool HasHandler(int32 token) const;
    // The looper and the handler of the token while the port is open
    // (the preferred-handler token gives a null handler).
    bool Target(int32 token, BLooper** looper, BHandler** handler) const;

    // The thread that runs the loop, or -1.
    thread_id Thread() const { return fThread.load(std::memory_order_acquire); }
    void SetThread(thread_id thread) { fThread.store(thread, std::memory_order_release); }

    // The looper lock: recursive, held by the looper's thread while it
    // handles a message. Lock fails with B_BAD_VALUE once the looper is
    // gone, B_TIMED_OUT when the time-out passes first.
    status_t Lock(bigtime_t timeout = B_INFINITE_TIMEOUT);
    void Unlock();
    // Releases every level the calling thread holds; gives their number.
    int32 UnlockFully();
    // Releases one level held by `owner`, whichever thread calls.
    void UnlockFor(thread_id owner);
    bool IsLockedByCaller() const;
    thread_id LockOwner() const;
    int32 CountLocks() const;
    // The looper is gone: waiting and later Lock calls fail.
    void KillLock();

private:
    LooperPort(int32 token, BLooper* looper);
    // With fQueueMutex held: the handler of the token, or nullptr.
    BHandler* const* _FindHandler(int32 token) const;
    bool _TryTakeLock(thread_id self);
    // After the owner let go: wakes a waiter, if any.
    void _WakeLockWaiter();

    const int32 fToken;

    mutable std::mutex fQueueMutex;
    std::condition_variable fQueueCondition;
    std::vector<BMessage> fQueue;
    bool fConsumerWaiting = false;
    bool fOpen = true;
    BLooper* fLooper;
    std::vector<std::pair<int32, BHandler*>> fHandlers;
    std::atomic<bool> fQuitRequested{false};
    std::atomic<int32> fQueued{0};
    std::atomic<thread_id> fThread{-1};

    // The looper lock. fOwner and fLockCount change only under the owning
    // thread (or with fLockMutex held while taking it over); waiters sleep
    // on fLockCondition.
    std::atomic<thread_id> fOwner{-1};
    std::atomic<int32> fLockCount{0};
    std::atomic<int32> fLockWaiters{0};
    std::atomic<bool> fLockDead{false};
    std::mutex fLockMutex;
    std::condition_variable fLockCondition;
};

} // namespace BPrivate
