// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/WUpdate.h"

#include <algorithm>
#include <chrono>

#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "weather/WUpdateGate.h"

namespace
{

// How long StopThread waits for the thread after each interruption. A
// signal that arrives just before the thread enters a blocking call is
// lost, so the interruption is repeated at this pace.
constexpr auto kInterruptPace = std::chrono::milliseconds(2);

} // namespace

bool WUpdateControl::IsCancelled() const
{
    std::lock_guard lock(fMutex);
    return fCancelled;
}

bool WUpdateControl::EnterRecord()
{
    std::lock_guard lock(fMutex);
    if (fCancelled)
        return false;
    fInRecord = true;
    return true;
}

void WUpdateControl::LeaveRecord()
{
    std::lock_guard lock(fMutex);
    fInRecord = false;
    fChanged.notify_all();
}

bool WUpdateControl::PostToTarget(BHandler* target, uint32 what)
{
    // Under the lock, so that Cancel cannot return between the test and
    // the post: once the destructor has passed Cancel, nothing is posted.
    std::lock_guard lock(fMutex);
    if (fCancelled)
        return false;
    fStage = Stage::Posting;
    BLooper* looper = target != nullptr ? target->Looper() : nullptr;
    if (looper != nullptr && fTag == 0) {
        (void)looper->PostMessage(what, target);
    } else if (looper != nullptr) {
        BMessage message(what);
        (void)message.AddInt32("record", fTag);
        (void)looper->PostMessage(&message, target);
    }
    return true;
}

void WUpdateControl::SetStage(Stage stage)
{
    std::lock_guard lock(fMutex);
    fStage = stage;
}

bool WUpdateControl::TakeTurn()
{
    if (fGate == nullptr || fHasTurn)
        return !IsCancelled();
    SetStage(Stage::WaitingForTurn);
    fHasTurn = fGate->Take([this] { return IsCancelled(); });
    return fHasTurn;
}

void WUpdateControl::_GiveTurn()
{
    if (fGate != nullptr && fHasTurn)
        fGate->Give();
    fHasTurn = false;
}

bool WUpdateControl::Pause(WClock& clock, bigtime_t duration)
{
    // A thread that waits fetches nothing: its turn is another's meanwhile.
    bool hadTurn = fHasTurn;
    _GiveTurn();
    auto resume = [&] { return !hadTurn || TakeTurn(); };
    WClockReading start = clock.Now();
    std::unique_lock lock(fMutex);
    fStage = Stage::Pausing;
    fRetryNow = false;
    for (;;) {
        if (fCancelled)
            return false;
        if (fRetryNow) {
            fRetryNow = false;
            lock.unlock();
            return resume();
        }
        WClockReading now = clock.Now();
        if (interval_passed(start, now, duration)) {
            lock.unlock();
            return resume();
        }
        // Waiting in slices: a wait stands still while the machine sleeps,
        // and the clocks are read again after each slice.
        bigtime_t left =
            std::min(duration - (now.boot - start.boot), duration - (now.wall - start.wall));
        clock.Wait(fChanged, lock, std::min(left, kPauseSlice));
    }
}

bool WUpdateControl::RetryNow()
{
    std::lock_guard lock(fMutex);
    if (fStage != Stage::Pausing || fCancelled || fFinished)
        return false;
    fRetryNow = true;
    fChanged.notify_all();
    return true;
}

void WUpdateControl::Finish()
{
    _GiveTurn();
    std::lock_guard lock(fMutex);
    fFinished = true;
    fStage = Stage::Finished;
    fChanged.notify_all();
}

void WUpdateControl::SetThread(thread_id thread)
{
    std::lock_guard lock(fMutex);
    fThread = thread;
}

void WUpdateControl::Cancel()
{
    std::unique_lock lock(fMutex);
    fCancelled = true;
    // Wakes a Pause.
    fChanged.notify_all();
    // And a wait for a turn, which looks at the cancellation under the
    // gate's lock (taken without this one held: the gate takes it inside).
    if (fGate != nullptr) {
        lock.unlock();
        fGate->Wake();
        lock.lock();
    }
    fChanged.wait(lock, [this] { return !fInRecord; });
}

void WUpdateControl::Drop()
{
    Cancel();
    std::lock_guard lock(fMutex);
    // Also once it has finished: until its end the thread still holds the
    // name, and the next update must not take it for one under way.
    if (fThread >= 0)
        (void)rename_thread(fThread, kDroppedThreadName);
}

bool WUpdateControl::StopThread(bigtime_t timeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
    std::unique_lock lock(fMutex);
    while (!fFinished) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // Suspending and resuming makes a blocking call of the thread
        // (connect, recv, snooze) fail, after which it sees the
        // cancellation and ends. Both happen under the lock, so the thread
        // cannot pass Finish meanwhile: once its function has returned it
        // holds the thread registry, which resume_thread needs, and being
        // parked there would block both for good.
        if (fThread >= 0 && suspend_thread(fThread) == B_OK)
            (void)resume_thread(fThread);
        fChanged.wait_until(lock, std::min(deadline, now + kInterruptPace),
                            [this] { return fFinished; });
    }
    return true;
}

WUpdateControl::Stage WUpdateControl::CurrentStage() const
{
    std::lock_guard lock(fMutex);
    return fStage;
}

bool WUpdateControl::IsFinished() const
{
    std::lock_guard lock(fMutex);
    return fFinished;
}
