// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

#include "app/AppDefs.h"
#include "app/LooperPort.h"
#include "app/Message.h"

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace
{

constexpr size_t kMaxSignatureLength = 255;
// How long the quit waits for a window that agreed to quit to be gone
// before it asks the next one.
constexpr bigtime_t kWindowEndWait = 2000000;

// looper tells the windows apart; messenger reaches one that may be deleted by then.
struct WindowEntry {
    BLooper* looper;
    BMessenger messenger;
};

struct WindowList {
    std::mutex mutex;
    std::condition_variable removed; // a window left the list
    std::vector<WindowEntry> windows;
};

WindowList& window_list()
{
    static WindowList* instance = new WindowList; // windows may outlive static destruction
    return *instance;
}

std::mutex gAppMutex; // guards the creation of be_app

bool valid_signature(const char* signature)
{
    static constexpr char kPrefix[] = "application/";
    if (signature == nullptr)
        return false;
    // Looking one character past the limit tells 255, which is allowed, from anything longer.
    size_t length = strnlen(signature, kMaxSignatureLength + 1);
    // The prefix alone, 12 characters, is refused: 13 to 255 pass. Case is ignored.
    return length > sizeof(kPrefix) - 1 && length <= kMaxSignatureLength &&
           strncasecmp(signature, kPrefix, sizeof(kPrefix) - 1) == 0;
}

} // namespace

BApplication::BApplication(const char* signature)
    : BLooper(signature)
{
    _Init(signature);
}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper(signature)
{
    _Init(signature);
    if (error != nullptr)
        *error = fInitStatus;
}

void BApplication::_Init(const char* signature)
{
    if (!valid_signature(signature)) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    fSignature = signature;
    std::lock_guard lock(gAppMutex);
    // A second application stays constructed but never becomes be_app, and its Run returns this
    // status.
    if (be_app != nullptr) {
        fInitStatus = B_NOT_ALLOWED;
        return;
    }
    be_app = this;
    be_app_messenger = BMessenger(this);
    fInitStatus = B_OK;
}

status_t post_to_application(uint32 what)
{
    std::lock_guard lock(gAppMutex);
    return be_app != nullptr ? be_app_messenger.SendMessage(what) : B_BAD_VALUE;
}

BApplication::~BApplication()
{
    std::lock_guard lock(gAppMutex);
    // A refused application must not clear the pointer of the one that holds it.
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
}

thread_id BApplication::Run()
{
    if (fInitStatus != B_OK)
        return fInitStatus;
    if (_RunCalled())
        return B_ALREADY_RUNNING;
    thread_id self = find_thread(nullptr);
    _MarkRunCalled(self);
    _ReleaseConstructionLock();

    if (Lock()) {
        // Dispatched directly rather than posted, so ReadyToRun is over before the loop takes its
        // first message.
        BMessage ready(B_READY_TO_RUN);
        DispatchMessage(&ready, this);
        fReady = true;
        Unlock();
    }
    _RunLoop();

    // The application takes no more messages: a sender waiting for an
    // answer from it gets B_NO_REPLY now rather than at its deletion.
    if (IsLocked() || Lock()) {
        _ClosePort();
        _SetLoopThread(-1);
        Unlock();
    }
    return self;
}

void BApplication::Quit()
{
    // Never deletes the object, and never waits: on the loop's thread the
    // loop ends after the current message, from elsewhere it ends as soon
    // as the caller releases the lock.
    _RequestQuit();
}

bool BApplication::QuitRequested()
{
    return _QuitAllWindows();
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (handler == this) {
        switch (message->what) {
        case B_READY_TO_RUN:
            ReadyToRun();
            return;
        case B_ABOUT_REQUESTED:
            AboutRequested();
            return;
        default:
            break;
        }
    }
    BLooper::DispatchMessage(message, handler);
}

void BApplication::ReadyToRun() {}

void BApplication::AboutRequested() {}

// Windows

void BApplication::AddWindow(BLooper* window)
{
    if (window == nullptr)
        return;
    WindowList& list = window_list();
    std::lock_guard lock(list.mutex);
    // A window added twice is listed once, so CountWindows stays right.
    for (const WindowEntry& entry : list.windows) {
        if (entry.looper == window)
            return;
    }
    list.windows.push_back({window, BMessenger(window)});
}

void BApplication::RemoveWindow(BLooper* window)
{
    WindowList& list = window_list();
    std::lock_guard lock(list.mutex);
    std::erase_if(list.windows,
                  [window](const WindowEntry& entry) { return entry.looper == window; });
    // Wakes WaitForWindowsToEnd, which checks for itself whether the list is empty.
    list.removed.notify_all();
}

int32 BApplication::CountWindows()
{
    WindowList& list = window_list();
    std::lock_guard lock(list.mutex);
    return int32(list.windows.size());
}

void BApplication::WaitForWindowsToEnd(thread_id windowThread)
{
    // The thread is awaited without the list's mutex, which RemoveWindow needs. A negative id
    // means there is no thread to wait for.
    if (windowThread >= 0) {
        status_t ignored = B_OK;
        wait_for_thread(windowThread, &ignored);
    }
    WindowList& list = window_list();
    std::unique_lock lock(list.mutex);
    list.removed.wait(lock, [&list] { return list.windows.empty(); });
}

BLooper* BApplication::WindowAt(int32 index)
{
    WindowList& list = window_list();
    std::lock_guard lock(list.mutex);
    if (index < 0 || size_t(index) >= list.windows.size())
        return nullptr;
    // The mutex covers the lookup only; it does not keep the window alive for the caller.
    return list.windows[size_t(index)].looper;
}

bool BApplication::_QuitAllWindows()
{
    std::vector<WindowEntry> windows;
    {
        WindowList& list = window_list();
        std::lock_guard lock(list.mutex);
        windows = list.windows;
    }
    for (const WindowEntry& entry : windows) {
        // Locking keeps the window from going away while we look at it.
        if (!entry.messenger.LockTarget())
            continue; // gone meanwhile
        BLooper* looper = nullptr;
        entry.messenger.Target(&looper);
        thread_id thread = looper->Thread();
        if (thread < 0) {
            // It never ran, so nothing would answer a message: ask it here.
            if (!looper->QuitRequested()) {
                looper->Unlock();
                return false;
            }
            looper->Quit();
            continue;
        }
        looper->Unlock();
        BMessage reply;
        if (entry.messenger.SendMessage(B_QUIT_REQUESTED, &reply) != B_OK)
            continue; // gone meanwhile
        if (reply.what == B_NO_REPLY)
            continue;
        if (!reply.GetBool("result", true))
            return false;
        // A window that agreed goes on to close what it owns (a view closes
        // the windows it opened, through their own close protocol). Those
        // are asked only once it is gone: asked while their owner is still
        // closing them, they would hand the request to it and refuse.
        (void)wait_for_thread_etc(thread, B_RELATIVE_TIMEOUT, kWindowEndWait, nullptr);
    }
    return true;
}
