// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Invoker.h"

#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"

// Keeps an owned message and a messenger for its target, and sends the one to the other on
// request. SetMessage and SetTarget prepare the pair; Invoke prefers its argument over the stored
// message and adds the reply handler and timeout. InvokeStamped extends a copy first, then sends
// it through the same Invoke.
BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message)
{
    // During construction this virtual call runs BInvoker's own version, not an override. The
    // status is dropped; a failed target stays cleared.
    SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
    : fMessage(message)
    , fTarget(std::move(target))
{
}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* message)
{
    // Resetting to the pointer already held would delete the message and keep a dangling pointer.
    if (message != fMessage.get())
        fMessage.reset(message);
    return B_OK;
}

uint32 BInvoker::Command() const
{
    return fMessage != nullptr ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
    // Two null pointers clear the target on purpose, so this counts as success.
    if (handler == nullptr && looper == nullptr) {
        fTarget = BMessenger();
        return B_OK;
    }
    status_t result = B_OK;
    BMessenger target(handler, looper, &result);
    fTarget = result == B_OK ? target : BMessenger();
    return result;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
    fTarget = std::move(messenger);
    return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
    return fTarget.Target(looper);
}

status_t BInvoker::SetHandlerForReply(BHandler* handler)
{
    fReplyTo = handler;
    return B_OK;
}

status_t BInvoker::Invoke(BMessage* message)
{
    if (message == nullptr)
        message = fMessage.get();
    if (message == nullptr)
        return B_BAD_VALUE;
    if (!fTarget.IsValid())
        return B_BAD_PORT_ID;
    return fTarget.SendMessage(message, fReplyTo, fTimeout);
}

status_t BInvoker::InvokeStamped(BMessage* message, const void* source,
                                 void (*extra)(BMessage* copy, const void* source))
{
    if (message == nullptr)
        message = fMessage.get();
    if (message == nullptr)
        return B_BAD_VALUE;
    // Stamping a copy keeps "when" and "source" from piling up in the stored message with each
    // invocation.
    BMessage copy(*message);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", source);
    if (extra != nullptr)
        extra(&copy, source);
    // The qualified call bypasses overrides, so an overriding Invoke can call InvokeStamped
    // without recursing.
    return BInvoker::Invoke(&copy);
}

status_t BInvoker::SetTimeout(bigtime_t timeout)
{
    fTimeout = timeout;
    return B_OK;
}
