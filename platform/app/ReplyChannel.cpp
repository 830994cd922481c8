// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReplyChannel.h"

#include "app/AppDefs.h"
#include "app/Deadline.h"

namespace BPrivate
{

// Hands one reply from the receiver's thread to the waiting sender: Complete and Wait settle under
// one mutex whether the reply or the time-out came first.
bool ReplyChannel::Complete(std::unique_ptr<BMessage> reply)
{
    std::unique_ptr<BMessage> dropped;
    {
        std::lock_guard lock(fMutex);
        if (fCompleted || fAbandoned) {
            dropped = std::move(reply); // deleted outside the lock
            return false;
        }
        fCompleted = true;
        fReply = std::move(reply);
    }
    fCondition.notify_one();
    return true;
}

status_t ReplyChannel::Wait(bigtime_t timeout, BMessage* reply)
{
    std::unique_ptr<BMessage> answer;
    {
        std::unique_lock lock(fMutex);
        if (!wait_with_timeout(fCondition, lock, timeout, [this] { return fCompleted; })) {
            // Set under the lock that saw no completion, so a later Complete returns false.
            fAbandoned = true;
            return B_TIMED_OUT;
        }
        answer = std::move(fReply);
    }
    // Completed with nullptr: the sender gets a B_NO_REPLY message instead.
    if (answer == nullptr)
        answer = std::make_unique<BMessage>(B_NO_REPLY);
    reply->_AdoptReply(std::move(*answer));
    return B_OK;
}

bool ReplyChannel::IsWaiting() const
{
    std::lock_guard lock(fMutex);
    return !fCompleted && !fAbandoned;
}

} // namespace BPrivate
