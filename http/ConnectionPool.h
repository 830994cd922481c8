// SPDX-License-Identifier: GPL-3.0-or-later
// Connections kept open between the requests of HTTP_Io streams, so that
// the pages of one update that go to the same place travel on one
// connection (and one TLS handshake) instead of one each.
//
// A stream gives a connection back when its reply was read to the end and
// neither side asked to close it; the next stream (or the next request of
// the same stream) going to the same place takes it. The place is the
// scheme, host and port asked for and the proxy the connection goes
// through: an https connection is a TLS session verified for that host
// name, through a proxy its CONNECT tunnel.
//
// An idle connection is closed after IdleLimit, when the pool holds more
// than kMaxIdle, when Shut is called and when the pool goes; one that the
// server has closed (or that has unexpected bytes waiting) is dropped when
// a stream would take it. Closing never sends anything and never blocks.
//
// Shared by the streams that use it (std::shared_ptr): any thread may call
// it. One thread of its own closes the connections that outstay the limit;
// it starts with the first connection given and ends with the pool.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/ProxyEnvironment.h"
#include "support/SupportDefs.h"

class TCP_IO;
class TLS_IO;

// An open connection between two requests: the socket, the TLS session
// over it for https (which borrows the socket), the proxy it goes through.
struct PooledConnection {
    PooledConnection();
    ~PooledConnection();
    PooledConnection(PooledConnection&&) noexcept;
    PooledConnection& operator=(PooledConnection&&) noexcept;

    std::unique_ptr<TCP_IO> socket;
    std::unique_ptr<TLS_IO> tls;
    ProxyRoute route;
};

class HTTPConnectionPool
{
public:
    static constexpr bigtime_t kIdleLimit = 30000000;
    static constexpr size_t kMaxIdle = 6;

    explicit HTTPConnectionPool(bigtime_t idleLimit = kIdleLimit);
    ~HTTPConnectionPool();
    HTTPConnectionPool(const HTTPConnectionPool&) = delete;
    HTTPConnectionPool& operator=(const HTTPConnectionPool&) = delete;

    // The key of a place: "https://host:port" and the proxy, if any. The
    // host is compared without case.
    static std::string Key(bool secure, const char* host, uint16 port, const ProxyRoute& route);

    // The connection most recently given for `key` that still looks open;
    // false when there is none.
    [[nodiscard]] bool Take(const std::string& key, PooledConnection* connection);
    // Keeps the connection for `key` (or closes it at once after Shut).
    void Give(const std::string& key, PooledConnection connection);
    // Closes every idle connection, and every one given from now on.
    void Shut();

    // How many connections are idle now.
    size_t CountIdle() const;
    // How many connections the streams using the pool have opened, and how
    // many times one was taken again; for the figures and the tests.
    void CountOpened() { fOpened++; }
    int32 Opened() const { return fOpened.load(); }
    int32 Reused() const { return fReused.load(); }

private:
    struct Idle {
        std::string key;
        PooledConnection connection;
        bigtime_t since;
    };

    void Reap();

    const bigtime_t fIdleLimit;
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<Idle> fIdle; // oldest first
    bool fShut = false;
    bool fStopping = false;
    std::thread fReaper;
    std::atomic<int32> fOpened{0};
    std::atomic<int32> fReused{0};
};
