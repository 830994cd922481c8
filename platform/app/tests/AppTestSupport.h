// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the app kit's tests.
#pragma once

#include <functional>
#include <utility>

#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"

// A handler that hands each message to a function (on the looper's thread).
class FunctionHandler : public BHandler
{
public:
    explicit FunctionHandler(std::function<void(BMessage*)> onMessage, const char* name = nullptr)
        : BHandler(name)
        , fOnMessage(std::move(onMessage))
    {
    }
    void MessageReceived(BMessage* message) override { fOnMessage(message); }

private:
    std::function<void(BMessage*)> fOnMessage;
};

// A looper that hands each message to a function and can report its own
// deletion.
class FunctionLooper : public BLooper
{
public:
    explicit FunctionLooper(std::function<void(BMessage*)> onMessage, bool* deleted = nullptr,
                            const char* name = "test looper")
        : BLooper(name)
        , fOnMessage(std::move(onMessage))
        , fDeleted(deleted)
    {
    }
    ~FunctionLooper() override
    {
        if (fDeleted != nullptr)
            *fDeleted = true;
    }
    void MessageReceived(BMessage* message) override
    {
        if (fOnMessage)
            fOnMessage(message);
        else
            BLooper::MessageReceived(message);
    }

private:
    std::function<void(BMessage*)> fOnMessage;
    bool* fDeleted;
};

// Waits until a looper that quits itself has also ended its thread, so that
// no thread is left running when the test program exits.
inline void join_looper_thread(thread_id thread)
{
    wait_for_thread(thread, nullptr);
}

// Quits a looper from a thread other than its own, as its owner would.
inline void quit_looper(BLooper* looper)
{
    if (looper->Lock())
        looper->Quit();
}
