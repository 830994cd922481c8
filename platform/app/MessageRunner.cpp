// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MessageRunner.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "app/Deadline.h"

namespace
{

// Posts copies of messages on a schedule from one shared thread. A BMessageRunner checks its
// arguments, packs them into a Runner and hands that to the TimerThread singleton, keeping the id
// it gets back; later calls find the entry again by that id. One mutex guards the map of entries,
// the id counter and the thread id, and the loop gives it up while it waits on the condition
// variable. Calls that add a runner or change its schedule notify that condition, so the loop
// works out its wait afresh.
struct Runner {
    BMessenger target;
    BMessenger replyTo;
    BMessage message;
    bigtime_t interval = 0;
    int32 count = 0;    // copies still to post; negative: without end
    bigtime_t next = 0; // system_time() of the next post
};

// The one thread that posts for every runner. It posts while holding its
// mutex, so that a runner removed under that mutex can never post again.
// Posting only appends to the target's queue and never waits on a runner,
// so holding the mutex there cannot deadlock.
class TimerThread
{
public:
    static TimerThread& Get()
    {
        // A function-local static is initialised once even when several threads arrive together.
        // The object is not deleted, so a runner destroyed late in process exit can still call
        // Remove.
        static TimerThread* instance = new TimerThread; // lives until the process ends
        return *instance;
    }

    status_t Add(Runner runner, int32* id)
    {
        std::lock_guard lock(fMutex);
        // fThread stays negative after a failed start, so the next Add tries again.
        if (fThread < 0) {
            // The new thread first blocks on fMutex in _Run, so it starts its loop after this call
            // has stored the runner.
            thread_id thread = spawn_thread(_Entry, "message runner", B_NORMAL_PRIORITY, this);
            if (thread < 0 || resume_thread(thread) != B_OK)
                return B_NO_MORE_THREADS;
            fThread = thread;
        }
        *id = fNextId++;
        fRunners.emplace(*id, std::move(runner));
        fCondition.notify_one();
        return B_OK;
    }

    void Remove(int32 id)
    {
        std::lock_guard lock(fMutex);
        // No notify is needed: at worst the loop wakes for the erased entry, finds nothing due and
        // waits again.
        fRunners.erase(id);
    }

    status_t SetInterval(int32 id, bigtime_t interval)
    {
        if (interval <= 0)
            return B_BAD_VALUE;
        std::lock_guard lock(fMutex);
        auto it = fRunners.find(id);
        if (it == fRunners.end())
            return B_BAD_VALUE;
        it->second.interval = interval;
        it->second.next = _After(system_time(), interval);
        fCondition.notify_one();
        return B_OK;
    }

    status_t SetCount(int32 id, int32 count)
    {
        std::lock_guard lock(fMutex);
        auto it = fRunners.find(id);
        if (it == fRunners.end())
            return B_BAD_VALUE;
        // The old due time of a finished runner may have passed, which would make the restart post
        // at once. A runner still counting keeps its cadence.
        if (it->second.count == 0 && count != 0)
            it->second.next = _After(system_time(), it->second.interval);
        it->second.count = count;
        fCondition.notify_one();
        return B_OK;
    }

    status_t GetInfo(int32 id, bigtime_t* interval, int32* count)
    {
        std::lock_guard lock(fMutex);
        auto it = fRunners.find(id);
        if (it == fRunners.end())
            return B_BAD_VALUE;
        if (interval != nullptr)
            *interval = it->second.interval;
        if (count != nullptr)
            *count = it->second.count;
        return B_OK;
    }

private:
    static int32 _Entry(void* data)
    {
        static_cast<TimerThread*>(data)->_Run();
        return B_OK;
    }

    static bigtime_t _After(bigtime_t now, bigtime_t interval)
    {
        // Testing by subtraction avoids signed overflow: at now = 1000 an interval of 500 gives
        // 1500, while INT64_MAX is capped at INT64_MAX.
        return interval > INT64_MAX - now ? INT64_MAX : now + interval;
    }

    void _Run()
    {
        std::unique_lock lock(fMutex);
        while (true) {
            bigtime_t now = system_time();
            bigtime_t earliest = INT64_MAX;
            for (auto& [id, runner] : fRunners) {
                if (runner.count == 0)
                    continue;
                if (runner.next <= now)
                    _Post(&runner, now);
                // Checked after the post, since _Post moves next on and may bring count down to 0.
                if (runner.count != 0 && runner.next < earliest)
                    earliest = runner.next;
            }
            // Any change to the runners notifies, so a wait without end is
            // safe when nothing is due; spurious wake-ups just recompute.
            bigtime_t wait = earliest - system_time();
            // When posting took so long that wait is zero or negative, neither branch runs and the
            // loop makes another pass at once.
            if (wait >= BPrivate::kLongestFiniteTimeout)
                fCondition.wait(lock);
            else if (wait > 0)
                fCondition.wait_for(lock, std::chrono::microseconds(wait));
        }
    }

    void _Post(Runner* runner, bigtime_t now)
    {
        status_t status = runner->target.SendMessage(&runner->message, runner->replyTo);
        // Other failures fall through and use up a copy as a successful post does.
        if (status == B_BAD_PORT_ID || status == B_BAD_HANDLER) {
            runner->count = 0; // the target is gone
            return;
        }
        if (runner->count > 0)
            runner->count--;
        // Keep the cadence; after a stall, resume from now instead of
        // posting the missed copies in a burst.
        runner->next = _After(runner->next, runner->interval);
        // With interval 100 and next 1000, a pass at 1050 sets 1100. A pass at 1350 finds 1100
        // already past and sets 1450.
        if (runner->next <= now)
            runner->next = _After(now, runner->interval);
    }

    std::mutex fMutex;
    std::condition_variable fCondition;
    // Runners due in the same pass post in id order, not by due time. Finished runners stay here
    // until Remove, so SetCount can restart them.
    std::map<int32, Runner> fRunners;
    thread_id fThread = -1;
    int32 fNextId = 1;
};

} // namespace

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count)
{
    _Init(std::move(target), message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                               int32 count)
{
    _Init(std::move(target), &message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count, BMessenger replyTo)
{
    _Init(std::move(target), message, interval, count, std::move(replyTo));
}

BMessageRunner::~BMessageRunner()
{
    if (fStatus == B_OK)
        TimerThread::Get().Remove(fId);
}

void BMessageRunner::_Init(BMessenger target, const BMessage* message, bigtime_t interval,
                           int32 count, BMessenger replyTo)
{
    if (message == nullptr || !target.IsValid() || interval <= 0 || count == 0) {
        fStatus = B_BAD_VALUE;
        return;
    }
    Runner runner;
    runner.target = std::move(target);
    runner.replyTo = std::move(replyTo);
    runner.message = *message;
    runner.interval = interval;
    // Every negative count is stored as -1, so GetInfo reports -1 for a runner created with -5.
    runner.count = count < 0 ? -1 : count;
    bigtime_t now = system_time();
    runner.next = interval > INT64_MAX - now ? INT64_MAX : now + interval;
    fStatus = TimerThread::Get().Add(std::move(runner), &fId);
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
    if (fStatus != B_OK)
        return fStatus;
    return TimerThread::Get().SetInterval(fId, interval);
}

status_t BMessageRunner::SetCount(int32 count)
{
    if (fStatus != B_OK)
        return fStatus;
    return TimerThread::Get().SetCount(fId, count < 0 ? -1 : count);
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
    if (fStatus != B_OK)
        return fStatus;
    return TimerThread::Get().GetInfo(fId, interval, count);
}
