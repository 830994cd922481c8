// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LooperPort.h"

#include <unordered_map>

#include "app/Deadline.h"

namespace BPrivate
{

namespace
{

// Counting starts at 1, which keeps new tokens apart from the reserved kNoHandlerToken (-1) and
// kPreferredHandlerToken (-2).
std::atomic<int32> gNextToken{1};

// Maps tokens to ports without owning them: the weak pointers let a port die with its last outside
// reference, and its destructor then removes the entry.
struct PortRegistry {
    std::mutex mutex;
    std::unordered_map<int32, std::weak_ptr<LooperPort>> ports;
};

// Never destroyed: loopers and messengers may outlive static destruction
// at exit.
PortRegistry& registry()
{
    static PortRegistry* instance = new PortRegistry;
    return *instance;
}

} // namespace

int32 new_token()
{
    // fetch_add returns the old value, so the first caller gets 1 and the next 2. Relaxed order is
    // enough because callers need distinct numbers, not ordering with other memory.
    return gNextToken.fetch_add(1, std::memory_order_relaxed);
}

LooperPort::LooperPort(int32 token, BLooper* looper)
    : fToken(token)
    , fLooper(looper)
{
}

std::shared_ptr<LooperPort> LooperPort::Create(BLooper* looper)
{
    // The constructor is private, so std::make_shared cannot reach it and the port is allocated
    // here directly.
    std::shared_ptr<LooperPort> port(new LooperPort(new_token(), looper));
    PortRegistry& ports = registry();
    std::lock_guard lock(ports.mutex);
    ports.ports[port->fToken] = port;
    return port;
}

std::shared_ptr<LooperPort> LooperPort::Find(int32 token)
{
    PortRegistry& ports = registry();
    std::lock_guard lock(ports.mutex);
    auto it = ports.ports.find(token);
    // An entry can still be present while its port is being destroyed; lock() then gives nullptr,
    // the same answer as for an unknown token.
    return it == ports.ports.end() ? nullptr : it->second.lock();
}

std::shared_ptr<LooperPort> LooperPort::FindByThread(thread_id thread)
{
    // A port without a running loop stores -1 as its thread, so a negative id would otherwise
    // match such a port.
    if (thread < 0)
        return nullptr;
    PortRegistry& ports = registry();
    std::lock_guard lock(ports.mutex);
    for (const auto& entry : ports.ports) {
        std::shared_ptr<LooperPort> port = entry.second.lock();
        if (port != nullptr && port->Thread() == thread)
            return port;
    }
    return nullptr;
}

LooperPort::~LooperPort()
{
    {
        PortRegistry& ports = registry();
        std::lock_guard lock(ports.mutex);
        ports.ports.erase(fToken);
    }
}

// Queue

status_t LooperPort::Enqueue(BMessage&& message, int32 handlerToken)
{
    bool wake = false;
    {
        // The open check, the handler check and the append share one critical section, so Close or
        // RemoveHandler cannot slip in between. On an early return nothing has been moved out, and
        // the caller's message still carries its reply state.
        std::lock_guard lock(fQueueMutex);
        if (!fOpen || QuitRequested())
            return B_BAD_PORT_ID;
        if (handlerToken != kPreferredHandlerToken && _FindHandler(handlerToken) == nullptr)
            return B_BAD_HANDLER;
        message.fTarget = handlerToken;
        message.fDelivered = true;
        fQueue.push_back(std::move(message));
        fQueued.fetch_add(1, std::memory_order_relaxed);
        // Read under the mutex but acted on after it is released, so the woken consumer does not
        // run straight into a held lock.
        wake = fConsumerWaiting;
    }
    if (wake)
        fQueueCondition.notify_one();
    return B_OK;
}

bool LooperPort::WaitForMessages(std::vector<BMessage>* batch)
{
    std::unique_lock lock(fQueueMutex);
    // The loop also covers spurious wake-ups: the condition is tested again before the queue is
    // touched.
    while (fQueue.empty() && !QuitRequested()) {
        fConsumerWaiting = true;
        fQueueCondition.wait(lock);
        fConsumerWaiting = false;
    }
    // Quitting wins over queued messages: they stay in fQueue, and Close hands them back.
    if (QuitRequested())
        return false;
    // The swap leaves the batch's old storage as the new queue, so its capacity is reused.
    // Anything still in the batch would be queued again, without being counted in fQueued.
    batch->swap(fQueue);
    fQueued.fetch_sub(int32(batch->size()), std::memory_order_relaxed);
    return true;
}

void LooperPort::RequestQuit()
{
    {
        // The flag is set under the mutex although it is atomic. Otherwise it could change after
        // WaitForMessages has tested it but before it sleeps, and the notification would be lost.
        std::lock_guard lock(fQueueMutex);
        fQuitRequested.store(true, std::memory_order_release);
    }
    fQueueCondition.notify_all();
}

int32 LooperPort::CountQueued() const
{
    // A snapshot taken without the mutex; messages already swapped into a batch no longer count.
    return fQueued.load(std::memory_order_relaxed);
}

std::vector<BMessage> LooperPort::Close()
{
    std::vector<BMessage> left;
    std::lock_guard lock(fQueueMutex);
    fOpen = false;
    fLooper = nullptr;
    fHandlers.clear();
    // Leftovers go to the caller instead of being destroyed here, because destroying a message may
    // complete a reply channel, which should not happen under fQueueMutex.
    left.swap(fQueue);
    fQueued.store(0, std::memory_order_relaxed);
    return left;
}

bool LooperPort::IsOpen() const
{
    std::lock_guard lock(fQueueMutex);
    return fOpen;
}

// Handlers

void LooperPort::AddHandler(int32 token, BHandler* handler)
{
    std::lock_guard lock(fQueueMutex);
    // On a closed port the call does nothing, so the table stays empty after Close.
    if (fOpen)
        fHandlers.emplace_back(token, handler);
}

void LooperPort::RemoveHandler(int32 token)
{
    std::lock_guard lock(fQueueMutex);
    std::erase_if(fHandlers, [token](const auto& entry) { return entry.first == token; });
}

BHandler* const* LooperPort::_FindHandler(int32 token) const
{
    for (const auto& entry : fHandlers) {
        // The result points into fHandlers, so it is valid only while fQueueMutex is held and the
        // table is unchanged.
        if (entry.first == token)
            return &entry.second;
    }
    return nullptr;
}

bool LooperPort::HasHandler(int32 token) const
{
    std::lock_guard lock(fQueueMutex);
    return fOpen && (token == kPreferredHandlerToken || _FindHandler(token) != nullptr);
}

bool LooperPort::Target(int32 token, BLooper** looper, BHandler** handler) const
{
    // Both pointers are read in one critical section and so belong together. With an unknown token
    // the call returns false, yet *looper is already set and *handler is null.
    std::lock_guard lock(fQueueMutex);
    if (!fOpen)
        return false;
    *looper = fLooper;
    *handler = nullptr;
    if (token == kPreferredHandlerToken)
        return true;
    BHandler* const* found = _FindHandler(token);
    if (found == nullptr)
        return false;
    *handler = *found;
    return true;
}

// Lock
//
// A waiter counts itself in fLockWaiters before its last attempt to take
// the lock, under fLockMutex; the owner lets go by clearing fOwner before
// it looks at fLockWaiters (both sequentially consistent). So either the
// waiter's attempt sees the lock free, or the owner sees the waiter and
// wakes it, taking fLockMutex first so that the wake-up cannot come before
// the waiter sleeps.

bool LooperPort::_TryTakeLock(thread_id self)
{
    thread_id none = -1;
    // Succeeds only if fOwner is -1. The count is set afterwards, when this thread is already the
    // owner.
    if (!fOwner.compare_exchange_strong(none, self))
        return false;
    fLockCount.store(1, std::memory_order_relaxed);
    return true;
}

void LooperPort::_WakeLockWaiter()
{
    if (fLockWaiters.load() == 0)
        return;
    {
        std::lock_guard lock(fLockMutex);
    }
    // One waiter is enough, since only one can take the lock. A newcomer may still get it first,
    // in which case the waiter's condition fails and it sleeps again.
    fLockCondition.notify_one();
}

status_t LooperPort::Lock(bigtime_t timeout)
{
    thread_id self = find_thread(nullptr);
    if (fLockDead.load())
        return B_BAD_VALUE;
    // A relaxed load will do: a thread stores its own id here only by taking the lock itself, so a
    // match means a nested call, which just adds a level.
    if (fOwner.load(std::memory_order_relaxed) == self) {
        fLockCount.fetch_add(1, std::memory_order_relaxed);
        return B_OK;
    }
    if (_TryTakeLock(self)) {
        // KillLock may have run between the first check and the exchange. It sets fLockDead before
        // it clears fOwner, so a thread that gets the lock through that clearing sees the flag
        // here.
        if (!fLockDead.load())
            return B_OK;
        fOwner.store(-1); // the looper went away just now
        return B_BAD_VALUE;
    }

    std::unique_lock lock(fLockMutex);
    fLockWaiters.fetch_add(1);
    bool taken = wait_with_timeout(fLockCondition, lock, timeout,
                                   [&] { return fLockDead.load() || _TryTakeLock(self); });
    fLockWaiters.fetch_sub(1);
    // The wait also ends with taken set when the lock died, so taken alone does not prove
    // ownership.
    if (fLockDead.load()) {
        if (taken && fOwner.load() == self)
            fOwner.store(-1);
        return B_BAD_VALUE;
    }
    return taken ? B_OK : B_TIMED_OUT;
}

void LooperPort::Unlock()
{
    UnlockFor(find_thread(nullptr));
}

void LooperPort::UnlockFor(thread_id owner)
{
    // -1 means a free lock, so without the first test a call with -1 would match it and push the
    // count below zero.
    if (owner < 0 || fOwner.load() != owner)
        return; // not held by that thread: nothing to release
    // fetch_sub gives the count before the subtraction: from 2 it returns 2 and the lock stays
    // held at one level; from 1 it goes on to release.
    if (fLockCount.fetch_sub(1, std::memory_order_relaxed) > 1)
        return;
    fOwner.store(-1);
    _WakeLockWaiter();
}

int32 LooperPort::UnlockFully()
{
    thread_id self = find_thread(nullptr);
    if (fOwner.load(std::memory_order_relaxed) != self)
        return 0;
    // The count is cleared before fOwner. Once fOwner is -1 another thread may take the lock and
    // store 1, which a later zero would overwrite.
    int32 released = fLockCount.exchange(0, std::memory_order_relaxed);
    fOwner.store(-1);
    _WakeLockWaiter();
    return released;
}

bool LooperPort::IsLockedByCaller() const
{
    return fOwner.load(std::memory_order_relaxed) == find_thread(nullptr);
}

thread_id LooperPort::LockOwner() const
{
    return fOwner.load();
}

int32 LooperPort::CountLocks() const
{
    // Meaningful mainly to the owner; for other threads the number may be outdated on return.
    return fLockCount.load(std::memory_order_relaxed);
}

void LooperPort::KillLock()
{
    {
        std::lock_guard lock(fLockMutex);
        fLockDead.store(true);
        fLockCount.store(0, std::memory_order_relaxed);
        // Ownership is taken away even from a thread that still holds the lock; its later Unlock
        // finds another owner value and does nothing.
        fOwner.store(-1);
    }
    // Unlike a normal release, every waiter must wake, because each of them now has to fail.
    fLockCondition.notify_all();
}

} // namespace BPrivate
