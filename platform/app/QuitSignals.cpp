// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "app/AppDefs.h"
#include "app/Application.h"
#include "kernel/OS.h"
#include "support/Errors.h"

namespace
{

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int gWake = -1;
std::atomic<bool> gArrived{false};

void on_signal(int number)
{
    if (gArrived.exchange(true)) {
        // The second one: what the signal would have done without us.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    int saved = errno;
    uint64_t one = 1;
    (void)!write(gWake, &one, sizeof(one));
    errno = saved;
}

int32 post_quit(void*)
{
    for (;;) {
        pollfd wake = {gWake, POLLIN, 0};
        if (poll(&wake, 1, -1) > 0)
            break;
        if (errno != EINTR)
            return B_ERROR;
    }
    // be_app may not run yet, or run no more: then the program's own end is
    // near, or main's next Run takes the message from the queue.
    (void)post_to_application(B_QUIT_REQUESTED);
    return B_OK;
}

} // namespace

status_t quit_on_signals()
{
    static std::once_flag once;
    static status_t status = B_ERROR;
    std::call_once(once, [] {
        gWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (gWake < 0) {
            status = status_from_errno(errno);
            return;
        }
        thread_id thread = spawn_thread(post_quit, "quit signals", B_NORMAL_PRIORITY, nullptr);
        if (thread < 0) {
            status = thread;
            return;
        }
        struct sigaction action = {};
        action.sa_handler = on_signal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int number : kSignals)
            sigaddset(&action.sa_mask, number);
        for (int number : kSignals)
            sigaction(number, &action, nullptr);
        status = resume_thread(thread);
    });
    return status;
}

bool quitting_on_signal()
{
    return gArrived.load();
}
