// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/ConnectionPool.h"

#include <cctype>
#include <poll.h>
#include <pthread.h>

#include "http/Socket_IO.h"
#include "http/TLS_IO.h"
#include "kernel/OS.h"

namespace
{

// An idle connection has nothing to say: bytes waiting (or the peer's
// end, or an error) mean the server has given it up or broken it.
bool looks_open(const PooledConnection& connection)
{
    // poll ignores a negative descriptor and would report no events, which would pass for an open
    // connection.
    if (connection.socket == nullptr || connection.socket->GetSocket() < 0)
        return false;
    pollfd entry{connection.socket->GetSocket(), POLLIN, 0};
    // With a timeout of 0 this never waits, so Take can call it under the lock. Only "no events"
    // counts as open; a failed poll (-1) does not.
    return poll(&entry, 1, 0) == 0;
}

} // namespace

PooledConnection::PooledConnection() = default;
PooledConnection::PooledConnection(PooledConnection&&) noexcept = default;
PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept
{
    // The session borrows the socket: it goes first.
    tls = std::move(other.tls);
    // Assigning closes the socket held before, by now no longer used by the old session.
    socket = std::move(other.socket);
    route = other.route;
    return *this;
}

PooledConnection::~PooledConnection()
{
    tls.reset();
    socket.reset();
}

HTTPConnectionPool::HTTPConnectionPool(bigtime_t idleLimit)
    : fIdleLimit(idleLimit)
{
}

HTTPConnectionPool::~HTTPConnectionPool()
{
    {
        // Set under the lock, so the reaper either sees it before it waits or is already waiting
        // when the notify comes. Without the lock the wakeup could fall between the two and the
        // join would hang.
        std::lock_guard lock(fMutex);
        fStopping = true;
    }
    fChanged.notify_all();
    if (fReaper.joinable())
        fReaper.join();
    Shut();
}

std::string HTTPConnectionPool::Key(bool secure, const char* host, uint16 port,
                                    const ProxyRoute& route)
{
    std::string key = secure ? "https://" : "http://";
    for (const char* c = host; *c != '\0'; c++)
        key += char(tolower(static_cast<unsigned char>(*c)));
    key += ":" + std::to_string(port);
    // An empty proxy host stands for a direct connection, which gets a key of its own.
    if (route.host[0] != '\0') {
        key += " via ";
        for (const char* c = route.host; *c != '\0'; c++)
            key += char(tolower(static_cast<unsigned char>(*c)));
        key += ":" + std::to_string(route.port);
    }
    return key;
}

bool HTTPConnectionPool::Take(const std::string& key, PooledConnection* connection)
{
    std::vector<PooledConnection> dead;
    bool found = false;
    {
        std::lock_guard lock(fMutex);
        // Walks from the newest to the oldest; erasing entry i leaves the lower indices still to
        // be visited unchanged.
        for (size_t i = fIdle.size(); i-- > 0;) {
            if (fIdle[i].key != key)
                continue;
            PooledConnection candidate = std::move(fIdle[i].connection);
            fIdle.erase(fIdle.begin() + ptrdiff_t(i));
            if (looks_open(candidate)) {
                *connection = std::move(candidate);
                found = true;
                break;
            }
            dead.push_back(std::move(candidate));
        }
    }
    if (found)
        fReused++;
    // `dead` closes its connections here, outside the lock.
    return found;
}

void HTTPConnectionPool::Give(const std::string& key, PooledConnection connection)
{
    // Declared outside the locked block, so the connections it collects are closed after the mutex
    // is released.
    std::vector<PooledConnection> dropped;
    {
        std::lock_guard lock(fMutex);
        if (fShut || fStopping || connection.socket == nullptr) {
            dropped.push_back(std::move(connection));
        } else {
            fIdle.push_back(Idle{key, std::move(connection), system_time()});
            // Appending keeps fIdle ordered by age, so the front is the one to evict: with
            // kMaxIdle at 6, a seventh connection pushes out the oldest.
            while (fIdle.size() > kMaxIdle) {
                dropped.push_back(std::move(fIdle.front().connection));
                fIdle.erase(fIdle.begin());
            }
            if (!fReaper.joinable())
                fReaper = std::thread([this] { Reap(); });
        }
    }
    // A reaper that found the pool empty waits without a time limit; it must wake to work out a
    // deadline for the new entry.
    fChanged.notify_all();
}

void HTTPConnectionPool::Shut()
{
    // The swap empties the pool under the lock, while the closing itself happens on return,
    // without it.
    std::vector<Idle> closing;
    {
        std::lock_guard lock(fMutex);
        fShut = true;
        closing.swap(fIdle);
    }
    fChanged.notify_all();
}

size_t HTTPConnectionPool::CountIdle() const
{
    std::lock_guard lock(fMutex);
    return fIdle.size();
}

void HTTPConnectionPool::Reap()
{
    // A name of its own (the system keeps 15 characters), not the name of
    // the update thread that started it, which a pool outlives.
    (void)pthread_setname_np(pthread_self(), "HTTP keep-alive");
    std::unique_lock lock(fMutex);
    while (!fStopping) {
        bigtime_t now = system_time();
        std::vector<PooledConnection> expired;
        // One limit applies to all entries and the oldest comes first, so the search can stop at
        // the first entry still young enough.
        while (!fIdle.empty() && now - fIdle.front().since >= fIdleLimit) {
            expired.push_back(std::move(fIdle.front().connection));
            fIdle.erase(fIdle.begin());
        }
        if (!expired.empty()) {
            lock.unlock();
            expired.clear();
            lock.lock();
            // While the lock was open the list, the time and fStopping may have changed, so
            // everything is looked at afresh.
            continue;
        }
        // Waits until the front entry expires: with a limit of 30000000, since at 10000000 and now
        // at 15000000, that is 25000000 microseconds. An early wakeup is harmless, as the loop
        // checks again.
        if (fIdle.empty())
            fChanged.wait(lock);
        else
            fChanged.wait_for(lock,
                              std::chrono::microseconds(fIdle.front().since + fIdleLimit - now));
    }
}
