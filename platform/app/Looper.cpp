// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Looper.h"

#include <algorithm>

#include "app/AppDefs.h"
#include "app/LooperPort.h"
#include "app/Message.h"

using BPrivate::LooperPort;

BLooper::BLooper(const char* name, int32 priority)
    : BHandler(name)
    , fPort(LooperPort::Create(this))
    , fPriority(priority)
    , fCreator(find_thread(nullptr))
{
    // The creating thread holds the lock until Run, so it can set the
    // looper up before any message is handled.
    fPort->Lock();
    fLooper.store(this, std::memory_order_release);
    fHandlers.push_back(this);
    fPort->AddHandler(fToken, this);
}

BLooper::~BLooper()
{
    thread_id self = find_thread(nullptr);
    thread_id thread = fPort->Thread();
    if (thread >= 0 && thread != self) {
        // Deleted from outside while its thread still runs: stop the thread
        // first and keep it from deleting the looper a second time.
        fDeletingFromOutside.store(true, std::memory_order_release);
        fPort->RequestQuit();
        fPort->UnlockFully();
        wait_for_thread(thread, nullptr);
    }
    if (!fPort->IsLockedByCaller())
        fPort->Lock();

    _ClosePort();
    for (BHandler* handler : fHandlers) {
        if (handler == this)
            continue;
        handler->fLooper.store(nullptr, std::memory_order_release);
        handler->fNextHandler = nullptr;
    }
    fHandlers.clear();
    fLooper.store(nullptr, std::memory_order_release);
    fCurrentMessage = nullptr;
    fPort->SetThread(-1);
    fPort->KillLock();
}

// Posting

status_t BLooper::PostMessage(uint32 command)
{
    return _Post(BMessage(command), nullptr, nullptr);
}

status_t BLooper::PostMessage(BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return _Post(BMessage(*message), nullptr, nullptr);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
    return _Post(BMessage(command), handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return _Post(BMessage(*message), handler, replyTo);
}

status_t BLooper::_Post(BMessage&& message, BHandler* handler, BHandler* replyTo)
{
    if (replyTo != nullptr) {
        BLooper* replyLooper = replyTo->Looper();
        if (replyLooper == nullptr)
            return B_BAD_HANDLER;
        message.fReplyPort = replyLooper->fPort;
        message.fReplyHandler = replyTo->fToken;
    }
    int32 token = handler != nullptr ? handler->fToken : BPrivate::kPreferredHandlerToken;
    status_t status = fPort->Enqueue(std::move(message), token);
    return status == B_BAD_HANDLER ? B_MISMATCHED_VALUES : status;
}

// Dispatching

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        bool quit = QuitRequested();
        if (message->IsSourceWaiting()) {
            BMessage reply(B_REPLY);
            reply.AddBool("result", quit);
            message->SendReply(&reply);
        }
        if (quit)
            Quit();
        return;
    }
    handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

BMessage* BLooper::DetachCurrentMessage()
{
    if (fCurrentMessage == nullptr)
        return nullptr;
    auto* detached = new BMessage(std::move(*fCurrentMessage));
    fCurrentMessage = nullptr;
    return detached;
}

BHandler* BLooper::_Resolve(int32 token) const
{
    if (token == BPrivate::kPreferredHandlerToken)
        return fPreferred != nullptr ? fPreferred : const_cast<BLooper*>(this);
    for (BHandler* handler : fHandlers) {
        if (handler->fToken == token)
            return handler;
    }
    return nullptr;
}

void BLooper::_Dispatch(BMessage& message)
{
    // A message whose handler left meanwhile is dropped; a waiting sender
    // gets B_NO_REPLY.
    if (BHandler* handler = _Resolve(message.fTarget); handler != nullptr) {
        fCurrentMessage = &message;
        DispatchMessage(&message, handler);
        fCurrentMessage = nullptr;
    }
    // Done with it now rather than when the whole batch is: a sender that
    // waits in vain learns so at once.
    message._Finish();
}

void BLooper::_RunLoop()
{
    std::vector<BMessage> batch;
    bool quitting = false;
    while (!quitting && fPort->WaitForMessages(&batch)) {
        for (BMessage& message : batch) {
            if (fPort->Lock() != B_OK)
                return;
            quitting = fPort->QuitRequested();
            if (quitting)
                break;
            _Dispatch(message);
            // When told to quit, keep the lock: nobody else gets hold of a
            // looper that is about to go away.
            quitting = fPort->QuitRequested();
            if (quitting)
                break;
            fPort->Unlock();
        }
        batch.clear(); // whatever is left when quitting goes unanswered
    }
}

void BLooper::_ClosePort()
{
    std::vector<BMessage> left = fPort->Close();
    left.clear();
}

void BLooper::_MarkRunCalled(thread_id thread)
{
    fRunCalled.store(true, std::memory_order_release);
    fPort->SetThread(thread);
}

void BLooper::_SetLoopThread(thread_id thread)
{
    fPort->SetThread(thread);
}

void BLooper::_ReleaseConstructionLock()
{
    fPort->UnlockFor(fCreator);
}

void BLooper::_RequestQuit()
{
    fPort->RequestQuit();
}

int32 BLooper::_ThreadEntry(void* data)
{
    auto* looper = static_cast<BLooper*>(data);
    looper->_RunLoop();
    if (looper->fDeletingFromOutside.load(std::memory_order_acquire)) {
        looper->fPort->UnlockFully();
        return B_OK;
    }
    if (!looper->fPort->IsLockedByCaller())
        looper->fPort->Lock();
    delete looper;
    return B_OK;
}

// Handlers

void BLooper::AddHandler(BHandler* handler)
{
    if (handler == nullptr || handler->Looper() != nullptr)
        return; // a handler belongs to one looper at a time
    fPort->Lock();
    fHandlers.push_back(handler);
    handler->fLooper.store(this, std::memory_order_release);
    if (handler->fNextHandler == nullptr)
        handler->fNextHandler = this;
    fPort->AddHandler(handler->fToken, handler);
    fPort->Unlock();
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    if (handler == nullptr || handler == this)
        return false;
    fPort->Lock();
    bool removed = handler->Looper() == this;
    if (removed) {
        fPort->RemoveHandler(handler->fToken);
        std::erase(fHandlers, handler);
        for (BHandler* other : fHandlers) {
            if (other->fNextHandler == handler)
                other->fNextHandler = this;
        }
        if (fPreferred == handler)
            fPreferred = nullptr;
        handler->fLooper.store(nullptr, std::memory_order_release);
        handler->fNextHandler = nullptr;
    }
    fPort->Unlock();
    return removed;
}

BHandler* BLooper::HandlerAt(int32 index) const
{
    if (index < 0 || size_t(index) >= fHandlers.size())
        return nullptr;
    return fHandlers[size_t(index)];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
    auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
    return it == fHandlers.end() ? -1 : int32(it - fHandlers.begin());
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
    if (handler == nullptr || handler->Looper() == this)
        fPreferred = handler;
}

// Running and quitting

thread_id BLooper::Run()
{
    if (_RunCalled())
        return B_ALREADY_RUNNING;
    const char* name = Name() != nullptr ? Name() : "looper";
    thread_id thread = spawn_thread(_ThreadEntry, name, fPriority, this);
    if (thread < 0)
        return thread;
    _MarkRunCalled(thread);
    _ReleaseConstructionLock();
    if (status_t status = resume_thread(thread); status != B_OK) {
        fPort->SetThread(-1);
        return status;
    }
    return thread;
}

void BLooper::Quit()
{
    thread_id thread = fPort->Thread();
    if (!_RunCalled() || thread < 0) {
        if (!IsLocked())
            Lock();
        delete this;
        return;
    }
    if (thread == find_thread(nullptr)) {
        fPort->RequestQuit(); // the loop ends after this message and deletes the looper
        return;
    }
    // Another thread: it should hold the lock; taking it here at least waits
    // for the message being handled. Once the lock is given up the looper's
    // thread may delete the looper at any moment, so only locals are used.
    std::shared_ptr<LooperPort> port = fPort;
    if (!port->IsLockedByCaller())
        port->Lock();
    port->RequestQuit();
    port->UnlockFully();
    wait_for_thread(thread, nullptr);
}

bool BLooper::QuitRequested()
{
    return true;
}

// Locking and queries

bool BLooper::Lock()
{
    return fPort->Lock() == B_OK;
}

void BLooper::Unlock()
{
    // The thread that takes the lock next may delete the looper while this
    // call still wakes it: the port stays until the call is over (the copy
    // is made while the lock still keeps the looper).
    std::shared_ptr<BPrivate::LooperPort> port = fPort;
    port->Unlock();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    return fPort->Lock(timeout);
}

bool BLooper::IsLocked() const
{
    return fPort->IsLockedByCaller();
}

thread_id BLooper::LockingThread() const
{
    return fPort->LockOwner();
}

int32 BLooper::CountLocks() const
{
    return fPort->CountLocks();
}

thread_id BLooper::Thread() const
{
    return fPort->Thread();
}

int32 BLooper::CountMessages() const
{
    return fPort->CountQueued();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
    std::shared_ptr<LooperPort> port = LooperPort::FindByThread(thread);
    BLooper* looper = nullptr;
    BHandler* handler = nullptr;
    if (port == nullptr || !port->Target(BPrivate::kPreferredHandlerToken, &looper, &handler))
        return nullptr;
    return looper;
}
