// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/BusThread.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Errors.h"

namespace deskbar
{

namespace
{

// The clock sd-bus gives its deadlines in, so the two can be compared directly; changes to the
// wall clock do not move it.
uint64_t monotonic_usec()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
}

// poll()'s time-out for sd-bus's deadline (absolute, CLOCK_MONOTONIC
// microseconds; UINT64_MAX for none): rounded up, so that the thread does
// not wake a moment early and sleep again.
int poll_timeout(uint64_t deadline)
{
    if (deadline == UINT64_MAX)
        return -1;
    uint64_t now = monotonic_usec();
    if (deadline <= now)
        return 0;
    // With 1500 microseconds left this gives (1500 + 999) / 1000 = 2 ms; plain division would give
    // 1 ms and wake 500 microseconds early.
    uint64_t ms = (deadline - now + 999) / 1000;
    // A wait cut to INT_MAX merely ends early: _Loop works out the remaining time again on its
    // next round.
    return ms > uint64_t(INT_MAX) ? INT_MAX : int(ms);
}

} // namespace

bool session_bus_named()
{
    // A non-empty address is taken at its word, without a look at whether anything listens there;
    // only the fallback path is checked to be a socket.
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0')
        return true;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0')
        return false;
    std::string socket = std::string(runtime) + "/bus";
    struct stat info;
    return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

BusThread::~BusThread()
{
    // The thread uses both the connection and the descriptor, so it has to be joined before either
    // is released.
    Stop();
    if (fBus != nullptr)
        fLibrary->flush_close_unref(fBus);
    if (fWakeFd >= 0)
        close(fWakeFd);
}

status_t BusThread::Start(std::function<void()> setup, std::function<void()> lost)
{
    // Opened on the calling thread before the bus thread exists, so a failure is returned directly
    // and no thread is left behind.
    if (status_t status = _Open(); status != B_OK)
        return status;
    return _StartThread(std::move(setup), std::move(lost));
}

status_t BusThread::StartUnconnected(std::function<void()> lost)
{
    return _StartThread(nullptr, std::move(lost));
}

status_t BusThread::Connect()
{
    return fBus != nullptr ? B_OK : _Open();
}

status_t BusThread::ConnectTo(const char* address)
{
    if (fBus != nullptr)
        return B_OK;
    fLibrary = sd_bus_library();
    if (fLibrary == nullptr)
        return B_UNSUPPORTED;
    // The connection is kept in a local until it has started, so a failure leaves fBus null and a
    // later call can try again.
    sd_bus* bus = nullptr;
    if (fLibrary->new_(&bus) < 0)
        return B_NO_MEMORY;
    if (fLibrary->set_address(bus, address) < 0 || fLibrary->set_bus_client(bus, 1) < 0 ||
        fLibrary->start(bus) < 0) {
        fLibrary->unref(bus);
        return B_NAME_NOT_FOUND;
    }
    fBus = bus;
    return B_OK;
}

status_t BusThread::_Open()
{
    // Without a bus named the library is not even loaded.
    if (!session_bus_named())
        return B_NAME_NOT_FOUND;
    fLibrary = sd_bus_library();
    if (fLibrary == nullptr)
        return B_UNSUPPORTED;
    if (fLibrary->open_user(&fBus) < 0) {
        fBus = nullptr;
        return B_NAME_NOT_FOUND;
    }
    return B_OK;
}

status_t BusThread::_StartThread(std::function<void()> first, std::function<void()> lost)
{
    fWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fWakeFd < 0)
        return B_ERROR;
    fLost = std::move(lost);
    // Queued before the thread exists, so it runs ahead of anything posted later.
    if (first)
        fPosted.push_back(std::move(first));
    fThread = std::thread([this] { _Loop(); });
    return B_OK;
}

void BusThread::Stop()
{
    // True before a start and after an earlier Stop, so the destructor may call this again. Not
    // for the bus thread itself, which would be joining itself.
    if (!fThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(fLock);
        // Work still queued is not run: _RunPosted looks at this flag before it takes anything.
        // The lock is released before the join because _RunPosted needs it to see the flag.
        fQuitting = true;
    }
    _Wake();
    fThread.join();
}

void BusThread::Post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (fQuitting || !fThread.joinable())
            return;
        fPosted.push_back(std::move(work));
    }
    _Wake();
}

void BusThread::PostAfter(bigtime_t delay, std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (fQuitting || !fThread.joinable())
            return;
        // The due time is absolute, so later wake-ups do not stretch the delay; a negative delay
        // counts as 0.
        fDelayed.push_back({monotonic_usec() + uint64_t(delay > 0 ? delay : 0), std::move(work)});
    }
    // The thread's sleep is made for the work it knew of.
    _Wake();
}

void BusThread::_Wake()
{
    // The eventfd adds these up, so several wakes before the next read become one. Nothing is lost
    // by that, since each round of _Loop takes all the posted work.
    uint64_t one = 1;
    ssize_t ignored = write(fWakeFd, &one, sizeof(one));
    (void)ignored; // a full counter still wakes the thread
}

bool BusThread::_RunPosted(uint64_t* nextDue)
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (fQuitting)
            return false;
        // Taken out under the lock but run after its release, so that work may itself call Post or
        // PostAfter without deadlocking. What it adds waits for the next round.
        work.swap(fPosted);
        uint64_t now = monotonic_usec();
        *nextDue = UINT64_MAX;
        // The list is not sorted by time: items due in the same round run in the order they were
        // added, after the posted work. The whole list is walked to find the earliest remaining
        // time.
        for (auto it = fDelayed.begin(); it != fDelayed.end();) {
            if (it->due <= now) {
                work.push_back(std::move(it->work));
                it = fDelayed.erase(it);
            } else {
                *nextDue = std::min(*nextDue, it->due);
                ++it;
            }
        }
    }
    for (auto& item : work)
        item();
    return true;
}

void BusThread::_Loop()
{
    for (;;) {
        uint64_t nextDue = UINT64_MAX;
        // Posted work runs before the bus is processed, so messages it queues go out in the same
        // round, before the thread sleeps.
        if (!_RunPosted(&nextDue))
            return;
        pollfd fds[2] = {{fWakeFd, POLLIN, 0}, {-1, 0, 0}};
        int timeout = poll_timeout(nextDue);
        if (fBus != nullptr) {
            int processed;
            // Everything that is ready now: queued messages, replies, and
            // what the posted work asked to send.
            while ((processed = fLibrary->process(fBus, nullptr)) > 0) {
            }
            // A failure of process, get_events or get_timeout ends up as a negative value here,
            // and all three are handled as a lost connection.
            int events = processed < 0 ? processed : fLibrary->get_events(fBus);
            uint64_t deadline = UINT64_MAX;
            if (events >= 0 && fLibrary->get_timeout(fBus, &deadline) < 0)
                events = -1;
            if (events < 0) {
                // The bus went away: no more of it, and no spinning on its
                // dead descriptor.
                fLibrary->flush_close_unref(fBus);
                // Cleared before fLost runs, so that the callback sees no connection and its
                // Connect would open a new one. The next round then starts afresh with whatever
                // the callback left.
                fBus = nullptr;
                if (fLost)
                    fLost();
                continue;
            }
            fds[1].fd = fLibrary->get_fd(fBus);
            fds[1].events = short(events);
            // Sleeps until the nearer of the two: with sd-bus due in 50 ms and delayed work in 20
            // ms, it wakes after 20.
            timeout = poll_timeout(std::min(deadline, nextDue));
        }
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0) {
            uint64_t count;
            // Sets the counter back to 0; otherwise the descriptor would stay readable and poll
            // would return at once every time. Work is queued before its wake is written, so the
            // next _RunPosted finds it.
            ssize_t ignored = read(fWakeFd, &count, sizeof(count));
            (void)ignored;
        }
    }
}

} // namespace deskbar
