// SPDX-License-Identifier: GPL-3.0-or-later
// The event loop of nimbolo-cli serve: one thread waits in epoll for the
// listening socket, the stop signals and every connection (serve_connection.h),
// and keeps each connection's deadline.
//
// At most kMaxConnections are open at once. A new connection's request is
// read and answered as it is accepted. From kCloseIdleFrom on, a new
// connection first closes the kept-alive ones waiting for a next request
// (not one whose next request has come) and the closing ones whose answer
// has gone out; with no room left, the one that has waited longest for its
// head makes room and is answered 503, and with none of those either (all
// being answered) the new one is answered 503: every client that sent a
// request gets a reply. A stop signal closes the listener and every
// connection.
//
// Connection objects are kept for reuse once they have served a socket, so
// that a server under steady load allocates nothing.
#pragma once

#include <memory>
#include <vector>

#include "serve_connection.h"

inline constexpr int kMaxConnections = 512;
inline constexpr int kCloseIdleFrom = kMaxConnections * 7 / 8;

class ServeLoop
{
public:
    // listener: a listening socket; stop: a descriptor that becomes
    // readable when the server is to stop (the signalfd of the stop
    // signals). Both stay the caller's.
    ServeLoop(const ServeConfig& config, int listener, int stop,
              const ServeLimits& limits = ServeLimits());
    ~ServeLoop();
    ServeLoop(const ServeLoop&) = delete;
    ServeLoop& operator=(const ServeLoop&) = delete;

    // Serves until the stop descriptor is readable, then closes every
    // connection; false when the loop itself failed.
    [[nodiscard]] bool Run();

private:
    bool Serve();
    // A list of connections ordered by deadline: every connection on one
    // list got its deadline as "now + the same limit", so appending keeps
    // the order.
    struct DeadlineList {
        ServeConnection* first = nullptr;
        ServeConnection* last = nullptr;
    };
    enum { kHeadList, kSendList, kLingerList, kListCount };

    void Accept();
    // After an event: the connection's interest and deadline list follow
    // what it now waits for; a closed one returns to the spare ones.
    void Settle(ServeConnection* connection, ServeConnection::Wait wasWaiting,
                bigtime_t oldDeadline);
    void Unlink(ServeConnection* connection);
    void Append(ServeConnection* connection, int list);
    void Release(ServeConnection* connection);
    void CloseConnection(ServeConnection* connection);
    // Closes a connection to make room (ServeConnection::Shed).
    void ShedConnection(ServeConnection* connection);
    void CloseIdle();
    bool CloseLongestWaiting();
    void ExpireDeadlines();
    int PollTimeout() const;
    void PauseListener();
    void ResumeListener();

    ServeContext fContext;
    int fEpoll = -1;
    int fListener;
    int fStop;
    bool fListenerPaused = false;
    bigtime_t fResumeListener = 0;
    DeadlineList fLists[kListCount];
    // Open connections (by slot) and spare ones.
    std::vector<ServeConnection*> fOpen;
    std::vector<std::unique_ptr<ServeConnection>> fAll;
    std::vector<ServeConnection*> fSpare;
    int fOpenCount = 0;
};
