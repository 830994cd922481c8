// SPDX-License-Identifier: GPL-3.0-or-later
// An object that receives messages. A handler belongs to at most one
// looper at a time, whose thread calls its MessageReceived, one message at
// a time. Each handler has a token, unique in the process and never
// reused, by which messengers address it safely: a messenger to a handler
// that is gone fails instead of reaching freed memory.
//
// Looper() may be read from any thread; the other operations belong to the
// thread that holds the handler's looper lock (or to the creating thread
// before the handler joins a looper). Deleting a handler removes it from
// its looper.
#pragma once

#include <atomic>
#include <string>

#include "support/Archivable.h"
#include "support/SupportDefs.h"

class BLooper;
class BMessage;

class BHandler : public BArchivable
{
public:
    explicit BHandler(const char* name = nullptr);
    // Takes the name from the archive's "_name" string.
    explicit BHandler(BMessage* archive);
    ~BHandler() override;
    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    status_t Archive(BMessage* into, bool deep = true) const override;
    static BArchivable* Instantiate(BMessage* archive);

    // By default passes the message to the next handler; with none, answers
    // a waiting sender with B_MESSAGE_NOT_UNDERSTOOD.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return fLooper.load(std::memory_order_acquire); }
    void SetName(const char* name);
    const char* Name() const { return fHasName ? fName.c_str() : nullptr; }
    // The handler that gets the messages this one does not handle; it must
    // belong to the same looper (joining a looper makes the looper the next
    // handler).
    virtual void SetNextHandler(BHandler* handler);
    BHandler* NextHandler() const { return fNextHandler; }

    // Locks the looper this handler belongs to; false when it has none or
    // the handler left it meanwhile.
    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    void UnlockLooper();

private:
    friend class BLooper;
    friend class BMessenger;

    const int32 fToken;
    std::string fName;
    bool fHasName = false;
    std::atomic<BLooper*> fLooper{nullptr};
    BHandler* fNextHandler = nullptr;
};
