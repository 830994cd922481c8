// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Handler.h"

#include "app/AppDefs.h"
#include "app/Looper.h"
#include "app/LooperPort.h"
#include "app/Message.h"

// Ties a handler to its looper through an atomic pointer that BLooper sets and clears. Unhandled
// messages travel along the next-handler chain until a handler without a successor answers a
// waiting sender. Locking goes through the looper's port, and destruction takes that lock before
// leaving the looper.
BHandler::BHandler(const char* name)
    : fToken(BPrivate::new_token())
{
    SetName(name);
}

BHandler::BHandler(BMessage* archive)
    : BArchivable(archive)
    , fToken(BPrivate::new_token())
{
    const char* name = nullptr;
    if (archive != nullptr && archive->FindString("_name", &name) == B_OK)
        SetName(name);
}

BHandler::~BHandler()
{
    BLooper* looper = Looper();
    if (looper != nullptr && looper != this && LockLooper()) {
        looper->RemoveHandler(this);
        // RemoveHandler has already cleared this handler's looper pointer, so UnlockLooper() would
        // do nothing here; the saved pointer releases the lock.
        looper->Unlock();
    }
}

status_t BHandler::Archive(BMessage* into, bool deep) const
{
    status_t status = BArchivable::Archive(into, deep);
    if (status == B_OK && fHasName)
        status = into->AddString("_name", fName);
    return status;
}

BArchivable* BHandler::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, "BHandler"))
        return nullptr;
    return new BHandler(archive);
}

void BHandler::MessageReceived(BMessage* message)
{
    if (fNextHandler != nullptr && fNextHandler != this) {
        fNextHandler->MessageReceived(message);
        return;
    }
    if (message->IsSourceWaiting())
        message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

void BHandler::SetName(const char* name)
{
    // Keeps null apart from "": after SetName(nullptr), Name() returns nullptr and Archive writes
    // no "_name".
    fHasName = name != nullptr;
    fName = name != nullptr ? name : "";
}

void BHandler::SetNextHandler(BHandler* handler)
{
    // Two handlers that both have no looper compare equal here, so they can be linked before
    // joining one.
    if (handler != nullptr && handler->Looper() != Looper())
        return; // a chain never leaves its looper
    fNextHandler = handler;
}

bool BHandler::LockLooper()
{
    return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
    BLooper* looper = Looper();
    if (looper == nullptr)
        return B_BAD_VALUE;
    // Hold the port, not the looper: the looper may be deleted while we wait.
    std::shared_ptr<BPrivate::LooperPort> port = looper->fPort;
    if (status_t status = port->Lock(timeout); status != B_OK)
        return status;
    // The handler may have left or changed loopers during the wait, and then this lock no longer
    // guards it.
    if (Looper() != looper) {
        port->Unlock();
        return B_MISMATCHED_VALUES;
    }
    return B_OK;
}

void BHandler::UnlockLooper()
{
    if (BLooper* looper = Looper(); looper != nullptr)
        looper->Unlock();
}
