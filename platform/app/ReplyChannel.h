// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to the app kit: where the answer to a synchronous send arrives.
//
// The sender creates the channel and waits on it; the delivered copy of
// the message holds it too and completes it exactly once, with the reply
// or, when it goes away unanswered, with none. A sender that stops waiting
// (time-out) abandons it, and a later reply is dropped. Thread-safe.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/Message.h"

namespace BPrivate
{

class ReplyChannel
{
public:
    // nullptr means no reply will come. False when the sender no longer
    // waits, so that the reply went nowhere.
    bool Complete(std::unique_ptr<BMessage> reply);
    // B_OK with the reply in *reply (a B_NO_REPLY message when none came),
    // or B_TIMED_OUT.
    status_t Wait(bigtime_t timeout, BMessage* reply);
    bool IsWaiting() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fCondition;
    bool fCompleted = false;
    bool fAbandoned = false;
    std::unique_ptr<BMessage> fReply;
};

} // namespace BPrivate
