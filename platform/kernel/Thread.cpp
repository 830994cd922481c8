// SPDX-License-Identifier: GPL-3.0-or-later
// Threads over pthreads with a process-wide registry of ids and names.
//
// A spawned thread exists first only as a record; resume_thread creates the
// pthread. Suspension is a signal whose handler parks the thread in
// sigsuspend until a second signal lets it go; both are installed without
// SA_RESTART, so a blocking system call the thread was in fails with EINTR.

#include "kernel/OS.h"

#include "kernel/KernelPrivate.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>

#include "support/Errors.h"

namespace
{

enum class ThreadState { Spawned, Running, Ended };

struct ThreadRecord {
    thread_id id = 0;
    char name[B_OS_NAME_LENGTH] = {};
    thread_func func = nullptr;
    void* data = nullptr;
    int32 priority = B_NORMAL_PRIORITY;
    pthread_t handle{};
    ThreadState state = ThreadState::Spawned;
    status_t exitValue = B_OK;
    int32 waiters = 0;
    std::atomic<bool> suspended{false};
};

// Ended threads nobody has waited for yet keep their exit value for a while;
// past this many the oldest are forgotten, so unjoined threads cannot grow
// the registry without bound.
constexpr size_t kMaxEndedRecords = 256;

// The registry is never destroyed: detached threads may still be ending
// while the process runs its exit handlers.
struct Registry {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<thread_id, std::shared_ptr<ThreadRecord>> threads;
    std::deque<thread_id> endedOrder;
};

Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

std::atomic<int32> gNextId{1};

thread_local ThreadRecord* tlSelf = nullptr;
thread_local thread_id tlForeignId = 0;

int suspend_signal()
{
    return SIGRTMIN + 4;
}

int resume_signal()
{
    return SIGRTMIN + 5;
}

void on_suspend_signal(int)
{
    int savedErrno = errno;
    ThreadRecord* self = tlSelf;
    if (self != nullptr) {
        sigset_t waitMask;
        sigfillset(&waitMask);
        sigdelset(&waitMask, resume_signal());
        // The resume signal is blocked while this handler runs, so a resume
        // that lands between the check and sigsuspend stays pending and ends
        // the wait at once.
        while (self->suspended.load(std::memory_order_acquire))
            sigsuspend(&waitMask);
    }
    errno = savedErrno;
}

void on_resume_signal(int) {}

void install_signal_handlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = on_suspend_signal;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, resume_signal());
        action.sa_flags = 0; // no SA_RESTART: interrupted calls fail with EINTR
        sigaction(suspend_signal(), &action, nullptr);

        memset(&action, 0, sizeof(action));
        action.sa_handler = on_resume_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(resume_signal(), &action, nullptr);
    });
}

std::shared_ptr<ThreadRecord> lookup_locked(thread_id id)
{
    auto it = registry().threads.find(id);
    return it == registry().threads.end() ? nullptr : it->second;
}

void forget_locked(thread_id id)
{
    registry().threads.erase(id);
}

void* thread_entry(void* arg)
{
    // The thread holds its record for its whole life.
    std::unique_ptr<std::shared_ptr<ThreadRecord>> owner(
        static_cast<std::shared_ptr<ThreadRecord>*>(arg));
    tlSelf = owner->get();

    {
        // Under the lock, since rename_thread may change the name meanwhile;
        // and with suspension held off, so that the thread is never parked
        // holding the registry, which resume_thread needs.
        sigset_t suspend, previous;
        sigemptyset(&suspend);
        sigaddset(&suspend, suspend_signal());
        pthread_sigmask(SIG_BLOCK, &suspend, &previous);
        {
            std::lock_guard lock(registry().mutex);
            char shortName[16];
            copy_name(shortName, sizeof(shortName), tlSelf->name); // the system keeps 15
            pthread_setname_np(pthread_self(), shortName);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    status_t result = tlSelf->func(tlSelf->data);

    std::lock_guard lock(registry().mutex);
    tlSelf->exitValue = result;
    tlSelf->state = ThreadState::Ended;
    if (tlSelf->waiters == 0) {
        registry().endedOrder.push_back(tlSelf->id);
        while (registry().endedOrder.size() > kMaxEndedRecords) {
            forget_locked(registry().endedOrder.front());
            registry().endedOrder.pop_front();
        }
    }
    registry().ended.notify_all();
    tlSelf = nullptr;
    return nullptr;
}

status_t start_locked(const std::shared_ptr<ThreadRecord>& record)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* arg = new std::shared_ptr<ThreadRecord>(record);
    record->state = ThreadState::Running;
    int err = pthread_create(&record->handle, &attr, thread_entry, arg);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete arg;
        record->state = ThreadState::Spawned;
        return err == EAGAIN ? B_NO_MORE_THREADS : status_from_errno(err);
    }
    return B_OK;
}

} // namespace

thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data)
{
    if (func == nullptr)
        return B_BAD_VALUE;
    install_signal_handlers();
    auto record = std::make_shared<ThreadRecord>();
    record->id = gNextId.fetch_add(1);
    if (name != nullptr) {
        copy_name(record->name, sizeof(record->name), name);
    }
    record->func = func;
    record->data = data;
    record->priority = priority;
    std::lock_guard lock(registry().mutex);
    registry().threads[record->id] = record;
    return record->id;
}

status_t resume_thread(thread_id thread)
{
    std::lock_guard lock(registry().mutex);
    std::shared_ptr<ThreadRecord> record = lookup_locked(thread);
    if (record == nullptr || record->state == ThreadState::Ended)
        return B_BAD_THREAD_ID;
    if (record->state == ThreadState::Spawned)
        return start_locked(record);
    if (!record->suspended.exchange(false, std::memory_order_acq_rel))
        return B_BAD_THREAD_STATE;
    pthread_kill(record->handle, resume_signal());
    return B_OK;
}

status_t suspend_thread(thread_id thread)
{
    std::unique_lock lock(registry().mutex);
    std::shared_ptr<ThreadRecord> record = lookup_locked(thread);
    if (record == nullptr || record->state == ThreadState::Ended)
        return B_BAD_THREAD_ID;
    if (record->state == ThreadState::Spawned)
        return B_OK; // it is not running yet; resume_thread starts it
    if (record->suspended.exchange(true, std::memory_order_acq_rel))
        return B_OK;
    pthread_t handle = record->handle;
    lock.unlock(); // a thread suspending itself must not park holding the registry
    pthread_kill(handle, suspend_signal());
    return B_OK;
}

thread_id find_thread(const char* name)
{
    if (name == nullptr) {
        if (tlSelf != nullptr)
            return tlSelf->id;
        if (tlForeignId == 0)
            tlForeignId = gNextId.fetch_add(1);
        return tlForeignId;
    }
    std::lock_guard lock(registry().mutex);
    for (const auto& [id, record] : registry().threads) {
        if (record->state != ThreadState::Ended &&
            strncmp(record->name, name, B_OS_NAME_LENGTH - 1) == 0)
            return id;
    }
    return B_NAME_NOT_FOUND;
}

status_t wait_for_thread(thread_id thread, status_t* returnValue)
{
    return wait_for_thread_etc(thread, 0, 0, returnValue);
}

status_t wait_for_thread_etc(thread_id thread, uint32 flags, bigtime_t timeout,
                             status_t* returnValue)
{
    std::unique_lock lock(registry().mutex);
    std::shared_ptr<ThreadRecord> record = lookup_locked(thread);
    if (record == nullptr)
        return B_BAD_THREAD_ID;
    if (record.get() == tlSelf)
        return B_DONT_DO_THAT;
    if (record->state == ThreadState::Spawned) {
        if (status_t status = start_locked(record); status != B_OK)
            return status;
    }
    auto ended = [&] { return record->state == ThreadState::Ended; };
    bigtime_t deadline = B_INFINITE_TIMEOUT;
    if ((flags & B_ABSOLUTE_TIMEOUT) != 0)
        deadline = timeout;
    else if ((flags & B_RELATIVE_TIMEOUT) != 0)
        deadline = timeout < B_INFINITE_TIMEOUT - system_time() ? system_time() + timeout
                                                                : B_INFINITE_TIMEOUT;
    record->waiters++;
    if (deadline == B_INFINITE_TIMEOUT) {
        registry().ended.wait(lock, ended);
    } else {
        while (!ended() && system_time() < deadline)
            registry().ended.wait_for(lock, std::chrono::microseconds(deadline - system_time()));
    }
    record->waiters--;
    if (!ended()) {
        // Still running: as if nobody had waited, so its end is recorded.
        return B_TIMED_OUT;
    }
    if (returnValue != nullptr)
        *returnValue = record->exitValue;
    if (record->waiters == 0) {
        forget_locked(thread);
        std::erase(registry().endedOrder, thread);
    }
    return B_OK;
}

status_t rename_thread(thread_id thread, const char* newName)
{
    if (newName == nullptr)
        return B_BAD_VALUE;
    std::lock_guard lock(registry().mutex);
    std::shared_ptr<ThreadRecord> record = lookup_locked(thread);
    if (record == nullptr || record->state == ThreadState::Ended)
        return B_BAD_THREAD_ID;
    copy_name(record->name, sizeof(record->name), newName);
    // The system's name too, which debuggers and /proc show. A thread not
    // started yet takes it at its start.
    if (record->state == ThreadState::Running) {
        char shortName[16];
        copy_name(shortName, sizeof(shortName), record->name);
        pthread_setname_np(record->handle, shortName);
    }
    return B_OK;
}

status_t get_thread_name(thread_id thread, char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    std::lock_guard lock(registry().mutex);
    std::shared_ptr<ThreadRecord> record = lookup_locked(thread);
    if (record == nullptr)
        return B_BAD_THREAD_ID;
    memcpy(name, record->name, B_OS_NAME_LENGTH);
    return B_OK;
}
