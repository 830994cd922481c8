// SPDX-License-Identifier: GPL-3.0-or-later
// Posts copies of a message to a target at a fixed interval: `count` times,
// or without end when count is negative. The first copy goes out one
// interval after construction.
//
// All runners share one timer thread, started with the first runner. A
// runner is stopped the moment its destructor returns: no copy is posted
// after that. A send that fails because the target is gone stops the
// runner. The operations may be called from any thread.
#pragma once

#include "app/Message.h"
#include "app/Messenger.h"

class BMessageRunner
{
public:
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                   int32 count = -1);
    BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                   int32 count = -1);
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
                   BMessenger replyTo);
    ~BMessageRunner();
    BMessageRunner(const BMessageRunner&) = delete;
    BMessageRunner& operator=(const BMessageRunner&) = delete;

    // B_OK, or B_BAD_VALUE for a missing message, an invalid target, an
    // interval that is not positive or a count of 0; B_NO_MORE_THREADS when
    // the timer thread could not start.
    status_t InitCheck() const { return fStatus; }

    // The next copy goes out one new interval from now.
    status_t SetInterval(bigtime_t interval);
    // The copies still to post (negative: without end); also restarts a
    // runner that has posted all its copies, one interval from now.
    status_t SetCount(int32 count);
    // The interval and the copies still to post (0 once all went out).
    status_t GetInfo(bigtime_t* interval, int32* count) const;

private:
    void _Init(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
               BMessenger replyTo);

    int32 fId = -1;
    status_t fStatus = B_NO_INIT;
};
