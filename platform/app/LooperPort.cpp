#include "app/LooperPort.h"

#include <unordered_map>

#include "app/Deadline.h"

namespace BPrivate
{

namespace
{

std::atomic<int32> gNextToken{1};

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

void delete_all(std::vector<BMessage*>* messages)
{
    for (BMessage* message : *messages)
        delete message;
    messages->clear();
}

} // namespace

int32 new_token()
{
    return gNextToken.fetch_add(1, std::memory_order_relaxed);
}

LooperPort::LooperPort(int32 token, BLooper* looper)
    : fToken(token)
    , fLooper(looper)
{
}

std::shared_ptr<LooperPort> LooperPort::Create(BLooper* looper)
{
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
    return it == ports.ports.end() ? nullptr : it->second.lock();
}

std::shared_ptr<LooperPort> LooperPort::FindByThread(thread_id thread)
{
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
    delete_all(&fQueue);
}

// Queue

status_t LooperPort::Enqueue(std::unique_ptr<BMessage> message, int32 handlerToken)
{
    bool wake = false;
    {
        std::lock_guard lock(fQueueMutex);
        if (!fOpen || QuitRequested())
            return B_BAD_PORT_ID;
        if (handlerToken != kPreferredHandlerToken && _FindHandler(handlerToken) == nullptr)
            return B_BAD_HANDLER;
        message->fTarget = handlerToken;
        message->fDelivered = true;
        fQueue.push_back(message.release());
        fQueued.fetch_add(1, std::memory_order_relaxed);
        wake = fConsumerWaiting;
    }
    if (wake)
        fQueueCondition.notify_one();
    return B_OK;
}

bool LooperPort::WaitForMessages(std::vector<BMessage*>* batch)
{
    std::unique_lock lock(fQueueMutex);
    while (fQueue.empty() && !QuitRequested()) {
        fConsumerWaiting = true;
        fQueueCondition.wait(lock);
        fConsumerWaiting = false;
    }
    if (QuitRequested())
        return false;
    batch->swap(fQueue);
    fQueued.fetch_sub(int32(batch->size()), std::memory_order_relaxed);
    return true;
}

void LooperPort::RequestQuit()
{
    {
        std::lock_guard lock(fQueueMutex);
        fQuitRequested.store(true, std::memory_order_release);
    }
    fQueueCondition.notify_all();
}

int32 LooperPort::CountQueued() const
{
    return fQueued.load(std::memory_order_relaxed);
}

std::vector<BMessage*> LooperPort::Close()
{
    std::vector<BMessage*> left;
    std::lock_guard lock(fQueueMutex);
    fOpen = false;
    fLooper = nullptr;
    fHandlers.clear();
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

status_t LooperPort::Lock(bigtime_t timeout)
{
    thread_id self = find_thread(nullptr);
    std::unique_lock lock(fLockMutex);
    if (fLockDead)
        return B_BAD_VALUE;
    if (fOwner == self) {
        fLockCount++;
        return B_OK;
    }
    fLockWaiters++;
    bool free = wait_with_timeout(fLockCondition, lock, timeout,
                                  [this] { return fOwner < 0 || fLockDead; });
    fLockWaiters--;
    if (fLockDead)
        return B_BAD_VALUE;
    if (!free)
        return B_TIMED_OUT;
    fOwner = self;
    fLockCount = 1;
    return B_OK;
}

void LooperPort::Unlock()
{
    UnlockFor(find_thread(nullptr));
}

void LooperPort::UnlockFor(thread_id owner)
{
    bool wake = false;
    {
        std::lock_guard lock(fLockMutex);
        if (fOwner != owner || fOwner < 0)
            return; // not held by that thread: nothing to release
        if (--fLockCount == 0) {
            fOwner = -1;
            wake = fLockWaiters > 0;
        }
    }
    if (wake)
        fLockCondition.notify_one();
}

int32 LooperPort::UnlockFully()
{
    thread_id self = find_thread(nullptr);
    int32 released = 0;
    bool wake = false;
    {
        std::lock_guard lock(fLockMutex);
        if (fOwner != self)
            return 0;
        released = fLockCount;
        fLockCount = 0;
        fOwner = -1;
        wake = fLockWaiters > 0;
    }
    if (wake)
        fLockCondition.notify_one();
    return released;
}

status_t LooperPort::Relock(int32 count)
{
    if (count <= 0)
        return B_OK;
    if (status_t status = Lock(); status != B_OK)
        return status;
    std::lock_guard lock(fLockMutex);
    fLockCount += count - 1;
    return B_OK;
}

bool LooperPort::IsLockedByCaller() const
{
    thread_id self = find_thread(nullptr);
    std::lock_guard lock(fLockMutex);
    return fOwner == self;
}

thread_id LooperPort::LockOwner() const
{
    std::lock_guard lock(fLockMutex);
    return fOwner;
}

int32 LooperPort::CountLocks() const
{
    std::lock_guard lock(fLockMutex);
    return fLockCount;
}

void LooperPort::KillLock()
{
    {
        std::lock_guard lock(fLockMutex);
        fLockDead = true;
        fOwner = -1;
        fLockCount = 0;
    }
    fLockCondition.notify_all();
}

} // namespace BPrivate
