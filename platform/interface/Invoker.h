// SPDX-License-Identifier: GPL-3.0-or-later
// An invoker: a message and a target to send copies of it to. Controls,
// list views and menu items invoke this way.
//
// Ownership: the invoker owns its message (SetMessage deletes the old one).
// The target is addressed through a messenger, so an invoker whose target
// is gone fails cleanly when invoked.
//
// Threads: an invoker belongs to the thread of its owner (the window of a
// control); Invoke may be called by any thread that may use the owner.
#pragma once

#include <memory>

#include "app/Messenger.h"
#include "support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BInvoker
{
public:
    BInvoker();
    // Takes ownership of the message. The target is the handler (in its
    // looper), or the looper's preferred handler when the handler is null.
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
    BInvoker(BMessage* message, BMessenger target);
    virtual ~BInvoker();
    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Replaces the message (nullptr for none). B_OK.
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage.get(); }
    // The message's code, 0 without one.
    uint32 Command() const;

    // B_OK, or B_BAD_VALUE / B_MISMATCHED_VALUES as BMessenger reports them
    // (the target is then cleared).
    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const { return true; }
    // The target, valid only while its looper is locked; nullptr when none
    // (and when the target is a looper's preferred handler).
    BHandler* Target(BLooper** looper = nullptr) const;
    BMessenger Messenger() const { return fTarget; }
    // Replies to invocation messages go to this handler (nullptr: nowhere).
    virtual status_t SetHandlerForReply(BHandler* handler);
    BHandler* HandlerForReply() const { return fReplyTo; }

    // Sends a copy of `message`, or of the invoker's message when null.
    // B_BAD_VALUE without a message, B_BAD_PORT_ID / B_BAD_HANDLER when the
    // target is gone or was never set.
    virtual status_t Invoke(BMessage* message = nullptr);

    status_t SetTimeout(bigtime_t timeout);
    bigtime_t Timeout() const { return fTimeout; }

protected:
    // Sends a copy of `message` (or of the invoker's message) stamped with
    // "when" (int64, system_time) and "source" (a pointer to `source`), as
    // the widgets send theirs; `extra` may add more fields to the copy.
    status_t InvokeStamped(BMessage* message, const void* source,
                           void (*extra)(BMessage* copy, const void* source) = nullptr);

private:
    std::unique_ptr<BMessage> fMessage;
    BMessenger fTarget;
    BHandler* fReplyTo = nullptr;
    bigtime_t fTimeout = B_INFINITE_TIMEOUT;
};
