// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/WAlertsPrefetch.h"

#include <chrono>

#include "http/ConnectionPool.h"
#include "http/HTTP_Io.h"
#include "weather/WUpdate.h"

const char kAlertsThreadName[] = "Nimbolo HTTP Alerts";

namespace
{

// How often a helper that is to stop is interrupted again: a signal that
// arrives just before it enters a blocking call is lost.
constexpr auto kInterruptPace = std::chrono::milliseconds(2);
// How often the update thread looks whether the record is going while it
// waits for the helper.
constexpr auto kCancelPace = std::chrono::milliseconds(20);

} // namespace

WAlertsPrefetch::WAlertsPrefetch(std::shared_ptr<WUpdateControl> control)
    : fControl(std::move(control))
{
}

WAlertsPrefetch::~WAlertsPrefetch()
{
    if (fThread < 0)
        return;
    WaitDone();
    status_t ignored;
    (void)wait_for_thread(fThread, &ignored);
}

bool WAlertsPrefetch::Start(Work work, std::shared_ptr<HTTPConnectionPool> pool)
{
    fWork = std::move(work);
    fPool = std::move(pool);
    thread_id thread = spawn_thread(Run, kAlertsThreadName, B_NORMAL_PRIORITY, this);
    if (thread < 0)
        return false;
    if (resume_thread(thread) != B_OK)
        return false; // it never ran: the caller does the work

    fThread = thread;
    return true;
}

int32 WAlertsPrefetch::Run(void* data)
{
    auto* self = static_cast<WAlertsPrefetch*>(data);
    {
        HTTP_Io stream;
        stream.UsePool(self->fPool);
        stream.SetAcceptCompressed(true);
        self->fWork(stream, &self->fReply);
    }
    std::lock_guard lock(self->fMutex);
    self->fFinished = true;
    self->fDone.notify_all();
    return 0;
}

void WAlertsPrefetch::WaitDone()
{
    std::unique_lock lock(fMutex);
    while (!fFinished) {
        if (fControl->IsCancelled()) {
            // Under the lock the helper cannot pass its end, so the thread
            // interrupted is still the helper.
            (void)suspend_thread(fThread);
            (void)resume_thread(fThread);
            fDone.wait_for(lock, kInterruptPace);
        } else {
            fDone.wait_for(lock, kCancelPace);
        }
    }
}

bool WAlertsPrefetch::Wait(WAlertsReply* reply)
{
    WaitDone();
    if (fControl->IsCancelled())
        return false;
    *reply = std::move(fReply);
    return true;
}
