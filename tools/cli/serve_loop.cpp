// SPDX-License-Identifier: GPL-3.0-or-later
#include "serve_loop.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Tags of the two descriptors that are not connections.
constexpr uint64 kListenerTag = 0;
constexpr uint64 kStopTag = 1;
constexpr int kEventsPerWait = 128;
// Accepts per wake-up, so that a flood of new connections leaves room for
// the open ones.
constexpr int kAcceptsPerWake = 64;
// How long the listener rests when accepting fails (out of descriptors),
// instead of waking the loop again at once.
constexpr bigtime_t kAcceptPause = 10000;

uint32 events_for(ServeConnection::Wait wait)
{
    return wait == ServeConnection::Wait::Input ? EPOLLIN : EPOLLOUT;
}

} // namespace

ServeLoop::ServeLoop(const ServeConfig& config, int listener, int stop, const ServeLimits& limits)
    : fListener(listener)
    , fStop(stop)
{
    fContext.config = &config;
    fContext.limits = limits;
    // Room for every connection there can be, so that opening and closing
    // them allocates nothing once their objects exist.
    fOpen.reserve(kMaxConnections);
    fAll.reserve(kMaxConnections);
    fSpare.reserve(kMaxConnections);
}

ServeLoop::~ServeLoop()
{
    for (ServeConnection* connection : fOpen)
        connection->Close();
    if (fEpoll >= 0)
        close(fEpoll);
}

bool ServeLoop::Run()
{
    // Files go out by sendfile, which has no MSG_NOSIGNAL: the SIGPIPE of a
    // client that left mid-file is held back on this thread (sendfile then
    // fails with EPIPE) and taken before the thread's mask is restored, so
    // that it ends the connection and never the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    bool served = Serve();
    const timespec none{};
    while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return served;
}

bool ServeLoop::Serve()
{
    fContext.Tick();
    fEpoll = epoll_create1(EPOLL_CLOEXEC);
    if (fEpoll < 0)
        return false;
    int flags = fcntl(fListener, F_GETFL);
    if (flags < 0 || fcntl(fListener, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.u64 = kListenerTag;
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.u64 = kStopTag;
    if (epoll_ctl(fEpoll, EPOLL_CTL_ADD, fListener, &listen) != 0 ||
        epoll_ctl(fEpoll, EPOLL_CTL_ADD, fStop, &stop) != 0)
        return false;

    epoll_event events[kEventsPerWait];
    bool stopping = false;
    while (!stopping) {
        int count = epoll_wait(fEpoll, events, kEventsPerWait, PollTimeout());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        fContext.Tick();
        bool accept = false;
        for (int i = 0; i < count; i++) {
            uint64 tag = events[i].data.u64;
            if (tag == kStopTag) {
                stopping = true;
            } else if (tag == kListenerTag) {
                accept = true;
            } else {
                auto* connection = static_cast<ServeConnection*>(events[i].data.ptr);
                // Closed earlier in this batch (perhaps to make room): the
                // event was for the socket it had then.
                if (connection->GetPhase() == ServeConnection::Phase::Closed)
                    continue;
                ServeConnection::Wait waiting = connection->Waiting();
                bigtime_t deadline = connection->Deadline();
                uint32 happened = events[i].events;
                if (waiting == ServeConnection::Wait::Input &&
                    (happened & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0)
                    connection->OnInput(fContext);
                else if (waiting == ServeConnection::Wait::Output &&
                         (happened & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0)
                    connection->OnOutput(fContext);
                Settle(connection, waiting, deadline);
            }
        }
        // New connections after the open ones' requests: those answered
        // now are idle, and make room, when the new ones come.
        if (accept && !stopping)
            Accept();
        ExpireDeadlines();
        if (fListenerPaused && fContext.now >= fResumeListener)
            ResumeListener();
    }
    fContext.stopping = true;
    while (!fOpen.empty())
        CloseConnection(fOpen.back());
    return true;
}

void ServeLoop::Accept()
{
    for (int i = 0; i < kAcceptsPerWake; i++) {
        int socket = accept4(fListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            PauseListener();
            return;
        }
        if (fOpenCount >= kCloseIdleFrom)
            CloseIdle();
        if (fOpenCount >= kMaxConnections && !CloseLongestWaiting()) {
            ServeConnection::Refuse(socket, fContext);
            continue;
        }
        // Head and body may leave in separate writes; without this the
        // second waits for the client's delayed acknowledgement.
        int one = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

        ServeConnection* connection = nullptr;
        if (!fSpare.empty()) {
            connection = fSpare.back();
            fSpare.pop_back();
        } else {
            fAll.push_back(std::make_unique<ServeConnection>());
            connection = fAll.back().get();
        }
        connection->Open(socket, fContext);
        epoll_event event{};
        event.events = events_for(connection->Waiting());
        event.data.ptr = connection;
        if (epoll_ctl(fEpoll, EPOLL_CTL_ADD, socket, &event) != 0) {
            connection->Close();
            fSpare.push_back(connection);
            continue;
        }
        connection->slot = int(fOpen.size());
        fOpen.push_back(connection);
        fOpenCount++;
        Append(connection, kHeadList);
        // A client usually sends its request with the connection: it is
        // read and answered now, so that a burst of new connections is
        // answered as it comes rather than waiting unread.
        ServeConnection::Wait waiting = connection->Waiting();
        bigtime_t deadline = connection->Deadline();
        connection->OnInput(fContext);
        Settle(connection, waiting, deadline);
    }
}

void ServeLoop::Settle(ServeConnection* connection, ServeConnection::Wait wasWaiting,
                       bigtime_t oldDeadline)
{
    if (connection->GetPhase() == ServeConnection::Phase::Closed) {
        Release(connection);
        return;
    }
    if (connection->Waiting() != wasWaiting) {
        epoll_event event{};
        event.events = events_for(connection->Waiting());
        event.data.ptr = connection;
        if (epoll_ctl(fEpoll, EPOLL_CTL_MOD, connection->Socket(), &event) != 0) {
            CloseConnection(connection);
            return;
        }
    }
    int list = kHeadList;
    if (connection->GetPhase() == ServeConnection::Phase::Answering)
        list = kSendList;
    else if (connection->GetPhase() == ServeConnection::Phase::Lingering)
        list = kLingerList;
    if (list != connection->list || connection->Deadline() != oldDeadline) {
        Unlink(connection);
        Append(connection, list);
    }
}

void ServeLoop::Unlink(ServeConnection* connection)
{
    if (connection->list < 0)
        return;
    DeadlineList& list = fLists[connection->list];
    if (connection->previous != nullptr)
        connection->previous->next = connection->next;
    else
        list.first = connection->next;
    if (connection->next != nullptr)
        connection->next->previous = connection->previous;
    else
        list.last = connection->previous;
    connection->previous = nullptr;
    connection->next = nullptr;
    connection->list = -1;
}

void ServeLoop::Append(ServeConnection* connection, int index)
{
    DeadlineList& list = fLists[index];
    connection->previous = list.last;
    connection->next = nullptr;
    if (list.last != nullptr)
        list.last->next = connection;
    else
        list.first = connection;
    list.last = connection;
    connection->list = index;
}

void ServeLoop::Release(ServeConnection* connection)
{
    Unlink(connection);
    int slot = connection->slot;
    if (slot >= 0) {
        fOpen[size_t(slot)] = fOpen.back();
        fOpen[size_t(slot)]->slot = slot;
        fOpen.pop_back();
        connection->slot = -1;
        fOpenCount--;
    }
    fSpare.push_back(connection);
}

void ServeLoop::CloseConnection(ServeConnection* connection)
{
    // Closing the descriptor takes it out of the epoll set as well.
    connection->Close();
    Release(connection);
}

void ServeLoop::ShedConnection(ServeConnection* connection)
{
    connection->Shed(fContext);
    Release(connection);
}

void ServeLoop::CloseIdle()
{
    // Kept-alive connections waiting for a next request that may never
    // come, and closing ones whose answer has gone out, go first when room
    // runs short; one whose next request has arrived unread is not idle.
    for (size_t i = fOpen.size(); i-- > 0;) {
        if (i >= fOpen.size())
            continue;
        ServeConnection* connection = fOpen[i];
        ServeConnection::Phase phase = connection->GetPhase();
        if (phase == ServeConnection::Phase::Lingering ||
            (phase == ServeConnection::Phase::Idle && !connection->HasUnreadInput()))
            ShedConnection(connection);
    }
}

bool ServeLoop::CloseLongestWaiting()
{
    // With no idle connection left, the one that has waited longest for its
    // head (the slowest sender) makes room. A request of its that waits
    // unread is answered first, and the connection closes once its answer
    // has gone out; one still without a whole head gets a 503. False when
    // all are answering.
    for (;;) {
        ServeConnection* oldest = nullptr;
        for (ServeConnection* connection : fOpen) {
            if (connection->GetPhase() != ServeConnection::Phase::Head)
                continue;
            if (oldest == nullptr || connection->Since() < oldest->Since())
                oldest = connection;
        }
        if (oldest == nullptr)
            return false;
        if (oldest->HasUnreadInput()) {
            ServeConnection::Wait waiting = oldest->Waiting();
            bigtime_t deadline = oldest->Deadline();
            oldest->OnInput(fContext);
            Settle(oldest, waiting, deadline);
            if (fOpenCount < kMaxConnections)
                return true; // it closed
            // Still answering a large reply: it stays, another goes.
            if (oldest->GetPhase() == ServeConnection::Phase::Answering)
                continue;
        }
        ShedConnection(oldest);
        return true;
    }
}

void ServeLoop::ExpireDeadlines()
{
    for (DeadlineList& list : fLists) {
        // Every expired connection leaves this list's front: it closes or
        // gets a later deadline, on this list's end or another list.
        while (list.first != nullptr && list.first->Deadline() <= fContext.now) {
            ServeConnection* connection = list.first;
            ServeConnection::Wait waiting = connection->Waiting();
            bigtime_t deadline = connection->Deadline();
            connection->OnDeadline(fContext);
            Settle(connection, waiting, deadline);
        }
    }
}

int ServeLoop::PollTimeout() const
{
    bigtime_t next = -1;
    for (const DeadlineList& list : fLists) {
        if (list.first != nullptr && (next < 0 || list.first->Deadline() < next))
            next = list.first->Deadline();
    }
    if (fListenerPaused && (next < 0 || fResumeListener < next))
        next = fResumeListener;
    if (next < 0)
        return -1;
    bigtime_t wait = next - system_time();
    if (wait <= 0)
        return 0;
    // Rounded up, so that the loop wakes after the deadline, not just before.
    return int((wait + 999) / 1000);
}

void ServeLoop::PauseListener()
{
    epoll_event event{};
    event.data.u64 = kListenerTag;
    if (epoll_ctl(fEpoll, EPOLL_CTL_MOD, fListener, &event) == 0) {
        fListenerPaused = true;
        fResumeListener = fContext.now + kAcceptPause;
    }
}

void ServeLoop::ResumeListener()
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenerTag;
    if (epoll_ctl(fEpoll, EPOLL_CTL_MOD, fListener, &event) == 0)
        fListenerPaused = false;
}
