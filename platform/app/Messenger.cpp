// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Messenger.h"

#include <cstring>
#include <unistd.h>

#include "app/Handler.h"
#include "app/Looper.h"
#include "app/LooperPort.h"
#include "app/Message.h"
#include "app/ReplyChannel.h"

using BPrivate::kNoHandlerToken;
using BPrivate::kPreferredHandlerToken;
using BPrivate::LooperPort;

// Resolves a handler or looper into a shared port and a token, and sends, locks and checks
// validity through that pair. A send copies the message, marks the copy with where its answer goes
// and moves it into the port's queue. Asynchronous sends record the reply port and token;
// synchronous ones attach a ReplyChannel and then block on it. A null fPort means an empty
// messenger, so it is tested before the port is used.
BMessenger::BMessenger()
    : fToken(kNoHandlerToken)
{
}

// The port and token are set only once the checks have passed, so after an error the messenger is
// still empty, even if the caller passed no result pointer.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
    : fToken(kNoHandlerToken)
{
    status_t status = B_OK;
    if (handler == nullptr && looper == nullptr) {
        status = B_BAD_VALUE;
    } else if (handler != nullptr) {
        const BLooper* own = handler->Looper();
        if (own == nullptr || (looper != nullptr && own != looper)) {
            status = B_MISMATCHED_VALUES;
        } else {
            fPort = own->fPort;
            fToken = handler->fToken;
        }
    } else {
        fPort = looper->fPort;
        fToken = kPreferredHandlerToken;
    }
    if (result != nullptr)
        *result = status;
}

// fPort is declared before fToken and so is initialised first; the test therefore reads the
// member, not the moved-from parameter. A null port, as after a failed Find in _Decode, drops the
// given token, so the result equals a default messenger.
BMessenger::BMessenger(std::shared_ptr<LooperPort> port, int32 token)
    : fPort(std::move(port))
    , fToken(fPort != nullptr ? token : kNoHandlerToken)
{
}

BMessenger::~BMessenger() = default;

status_t BMessenger::_ForReplyTarget(const BHandler* replyTo, BMessenger* messenger)
{
    *messenger = BMessenger();
    if (replyTo == nullptr)
        return B_OK;
    *messenger = BMessenger(replyTo);
    return messenger->IsValid() ? B_OK : B_BAD_HANDLER;
}

bool BMessenger::IsValid() const
{
    return fPort != nullptr && fPort->HasHandler(fToken);
}

team_id BMessenger::Team() const
{
    return fPort != nullptr ? team_id(getpid()) : -1;
}

BHandler* BMessenger::Target(BLooper** looper) const
{
    BLooper* targetLooper = nullptr;
    BHandler* handler = nullptr;
    // Both pointers are cleared again on failure, so the result does not depend on what the port
    // left in them.
    if (fPort == nullptr || !fPort->Target(fToken, &targetLooper, &handler)) {
        targetLooper = nullptr;
        handler = nullptr;
    }
    if (looper != nullptr)
        *looper = targetLooper;
    return handler;
}

bool BMessenger::LockTarget() const
{
    return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
    if (fPort == nullptr)
        return B_BAD_VALUE;
    if (status_t status = fPort->Lock(timeout); status != B_OK)
        return status;
    // Checked with the lock held, because the handler may have left while this call waited for it.
    // The lock is given back on failure, so the caller owes an unlock only after B_OK.
    if (!fPort->HasHandler(fToken)) {
        fPort->Unlock();
        return B_BAD_HANDLER;
    }
    return B_OK;
}

// Sending

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
    BMessage message(command);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
    BMessenger returnAddress;
    if (status_t status = _ForReplyTarget(replyTo, &returnAddress); status != B_OK)
        return status;
    return SendMessage(message, returnAddress, timeout);
}

status_t BMessenger::SendMessage(BMessage* message, const BMessenger& replyTo,
                                 bigtime_t /*timeout*/) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (fPort == nullptr)
        return B_BAD_PORT_ID;
    BMessage copy(*message);
    copy.fReplyPort = replyTo.fPort;
    copy.fReplyHandler = replyTo.fToken;
    return fPort->Enqueue(std::move(copy), fToken);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
    BMessage message(command);
    return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t /*deliveryTimeout*/,
                                 bigtime_t replyTimeout) const
{
    if (message == nullptr || reply == nullptr)
        return B_BAD_VALUE;
    if (fPort == nullptr)
        return B_BAD_PORT_ID;
    thread_id self = find_thread(nullptr);
    if (fPort->Thread() == self)
        return B_MESSAGE_TO_SELF;
    // Another thread can own the looper's lock without being its thread, so this needs its own
    // check after the one above.
    if (fPort->LockOwner() == self)
        return B_WOULD_BLOCK;

    // Shared ownership lets the queued copy keep the channel alive after this call has timed out
    // and returned.
    auto channel = std::make_shared<BPrivate::ReplyChannel>();
    BMessage copy(*message);
    copy.fReplyChannel = channel;
    // Return before Wait: with nothing queued, no receiver would answer.
    if (status_t status = fPort->Enqueue(std::move(copy), fToken); status != B_OK)
        return status;
    return channel->Wait(replyTimeout, reply);
}

bool BMessenger::operator==(const BMessenger& other) const
{
    // Tokens are compared as stored, without looking up the handler, so two messengers to a
    // departed handler still compare equal.
    return fPort == other.fPort && fToken == other.fToken;
}

// Flattened form

std::string BMessenger::_Encode() const
{
    // Four int32 values give 16 bytes in the machine's own byte order. An empty messenger writes
    // -1 as process id, which matches no running process, so it decodes as empty again.
    int32 values[4] = {fPort != nullptr ? int32(getpid()) : -1,
                       fPort != nullptr ? fPort->Token() : -1, fToken, 0};
    return std::string(reinterpret_cast<const char*>(values), sizeof(values));
}

BMessenger BMessenger::_Decode(const std::string& item)
{
    int32 values[4];
    if (item.size() != sizeof(values))
        return BMessenger();
    memcpy(values, item.data(), sizeof(values));
    if (values[0] != int32(getpid()))
        return BMessenger(); // another process's looper means nothing here
    // The handler token is not checked here; IsValid or a send finds out whether it still exists.
    return BMessenger(LooperPort::Find(values[1]), values[2]);
}
