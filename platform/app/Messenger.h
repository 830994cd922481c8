// SPDX-License-Identifier: GPL-3.0-or-later
// The address of a handler in its looper, usable from any thread.
//
// A messenger holds the looper's port (shared, reference-counted) and the
// handler's token, never a pointer to either, so it stays safe to use after
// its target is gone: sending then fails with B_BAD_PORT_ID (the looper is
// gone or quitting) or B_BAD_HANDLER (the handler left its looper).
//
// Sending copies the message; the caller keeps its own. Queues have no
// fixed capacity, so delivery never waits and the delivery time-outs are
// accepted for compatibility only. A synchronous send waits for the
// receiver's SendReply; when the message goes away unanswered the reply is
// a B_NO_REPLY message and the send still returns B_OK. A synchronous send
// to the looper of the calling thread, or to a looper whose lock the
// caller holds, would wait for itself and fails at once with
// B_MESSAGE_TO_SELF or B_WOULD_BLOCK, queueing nothing.
//
// A messenger object is used by one thread at a time; copies may be used
// by any number of threads.
#pragma once

#include <memory>
#include <string>

#include "kernel/OS.h"
#include "support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

namespace BPrivate
{
class LooperPort;
}

using team_id = int32; // a process id

class BMessenger
{
public:
    BMessenger();
    // A handler in a looper, or with handler nullptr the looper's preferred
    // handler. *result: B_OK, B_BAD_VALUE when both are null,
    // B_MISMATCHED_VALUES when the handler belongs to no looper or not to
    // the given one.
    explicit BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
                        status_t* result = nullptr);
    BMessenger(const BMessenger& other) = default;
    BMessenger& operator=(const BMessenger& other) = default;
    BMessenger(BMessenger&& other) noexcept = default;
    BMessenger& operator=(BMessenger&& other) noexcept = default;
    ~BMessenger();

    bool IsValid() const;
    bool IsTargetLocal() const { return true; }
    team_id Team() const;
    // The target and its looper while they exist; the pointers are safe to
    // use only with the looper locked (see LockTarget).
    BHandler* Target(BLooper** looper) const;
    bool LockTarget() const;
    status_t LockTargetWithTimeout(bigtime_t timeout) const;

    // Asynchronous: queued for the target, answers go to replyTo
    // (B_BAD_HANDLER when replyTo belongs to no looper).
    status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
                         bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    status_t SendMessage(BMessage* message, const BMessenger& replyTo,
                         bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    // Synchronous: waits for the answer, which lands in *reply.
    // B_TIMED_OUT when replyTimeout passes without one.
    status_t SendMessage(uint32 command, BMessage* reply) const;
    status_t SendMessage(BMessage* message, BMessage* reply,
                         bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
                         bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

    bool operator==(const BMessenger& other) const;
    bool operator!=(const BMessenger& other) const { return !(*this == other); }

private:
    friend class BMessage;

    BMessenger(std::shared_ptr<BPrivate::LooperPort> port, int32 token);
    // The messenger for a reply target: empty for nullptr, B_BAD_HANDLER
    // when the handler belongs to no looper.
    static status_t _ForReplyTarget(const BHandler* replyTo, BMessenger* messenger);

    // The flattened form: process id, port token, handler token, 0.
    std::string _Encode() const;
    static BMessenger _Decode(const std::string& item);

    std::shared_ptr<BPrivate::LooperPort> fPort;
    int32 fToken;
};
