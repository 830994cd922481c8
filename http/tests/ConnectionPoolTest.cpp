// SPDX-License-Identifier: GPL-3.0-or-later
// Connections kept between requests: which replies leave a connection for
// the next request, what a server that gives a kept connection up does to
// it, and when the pool closes what it holds. The server counts the
// connections and requests it sees.

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/ConnectionPool.h"
#include "http/HTTP_Io.h"
#include "http/tests/LoopbackServer.h"

namespace
{

const char kBody[] = "KSEA 251753Z 17012G20KT 10SM -RA BKN020 08/04 A2992\n";

std::string path_of(const std::string& head)
{
    size_t start = head.find(' ');
    size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
    return end == std::string::npos ? "" : head.substr(start + 1, end - start - 1);
}

// The reply to a path, and whether the server ends the connection after it.
std::string reply_for(const std::string& path, bool* last)
{
    const std::string body = kBody;
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    *last = false;
    if (path == "/close") {
        *last = true;
        return "HTTP/1.1 200 OK\r\nConnection: close\r\n" + length + "\r\n" + body;
    }
    if (path == "/old") {
        *last = true;
        return "HTTP/1.0 200 OK\r\n" + length + "\r\n" + body;
    }
    if (path == "/unchanged")
        return "HTTP/1.1 304 Not Modified\r\nETag: \"1\"\r\n\r\n";
    if (path == "/missing")
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    return "HTTP/1.1 200 OK\r\n" + length + "\r\n" + body;
}

std::string chunked_reply()
{
    const std::string body = kBody;
    char size[16];
    snprintf(size, sizeof(size), "%zx", body.size() - 20);
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n14\r\n" + body.substr(0, 20) +
           "\r\n" + size + "\r\n" + body.substr(20) + "\r\n0\r\n\r\n";
}

// Serves requests on each connection until the client closes it or a
// reply ends it. `drop` (connection index, request index on it) makes the
// server end the connection on reading that request, unanswered, with a
// reset when `reset` is set.
struct KeepingServer {
    int dropConnection = -1;
    int dropRequest = -1;
    bool reset = false;
    // After this many replies on a connection the server closes it idle.
    int closeIdleAfter = 0;

    void Serve(LoopbackServer& server, int fd, int index)
    {
        for (int n = 0;; n++) {
            std::string head = server.ReadHead(fd);
            if (head.empty())
                return;
            if (index == dropConnection && n == dropRequest) {
                if (reset)
                    LoopbackServer::Reset(fd);
                return;
            }
            bool last = false;
            std::string path = path_of(head);
            std::string reply = path == "/chunked" ? chunked_reply() : reply_for(path, &last);
            if (head.rfind("HEAD ", 0) == 0)
                reply = reply.substr(0, reply.find("\r\n\r\n") + 4);
            if (!LoopbackServer::Send(fd, reply) || last)
                return;
            if (closeIdleAfter > 0 && n + 1 == closeIdleAfter)
                return;
        }
    }
};

struct Fetched {
    std::string body;
    ssize_t last = 0;
    int32 status = 0;
};

Fetched fetch(const std::shared_ptr<HTTPConnectionPool>& pool, const std::string& url,
              bool checkExists = false)
{
    Fetched out;
    HTTP_Io stream;
    stream.SetTimeouts(5000000, 5000000);
    stream.UsePool(pool);
    if (stream.SetTo(url.c_str(), 0, checkExists) != B_OK) {
        out.last = -1;
        return out;
    }
    char buffer[13];
    for (;;) {
        out.last = stream.Read(buffer, sizeof(buffer));
        if (out.last <= 0)
            break;
        out.body.append(buffer, size_t(out.last));
    }
    out.status = stream.statusCode; // no HEAD when there was no reply
    return out;
}

size_t count_requests(LoopbackServer& server)
{
    size_t n = 0;
    for (const std::string& head : server.Requests())
        n += head.empty() ? 0 : 1;
    return n;
}

// Waits (at most 5 s) until `done` holds.
template <typename Condition>
bool wait_for(Condition done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(ConnectionPool, RepliesReadToTheEndLeaveTheConnectionForTheNext)
{
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        int connections;
    } cases[] = {
        {"lengths", {"/a", "/b", "/c"}, 1},
        {"chunked", {"/chunked", "/a", "/chunked"}, 1},
        {"not modified and missing", {"/unchanged", "/missing", "/a"}, 1},
        {"the server closes", {"/a", "/close", "/a"}, 2},
        {"HTTP/1.0", {"/old", "/a"}, 2},
    };
    for (const Case& c : cases) {
        KeepingServer keeping;
        LoopbackServer server([&](LoopbackServer& s, int fd, int i) { keeping.Serve(s, fd, i); });
        auto pool = std::make_shared<HTTPConnectionPool>();
        for (const std::string& path : c.paths) {
            Fetched got = fetch(pool, loopback_url(server.Port(), path));
            if (path == "/unchanged" || path == "/missing") {
                EXPECT_EQ(got.last, -1) << c.name << " " << path;
                EXPECT_EQ(got.status, path == "/unchanged" ? 304 : 404) << c.name;
            } else {
                EXPECT_EQ(got.body, kBody) << c.name << " " << path;
                EXPECT_EQ(got.last, 0) << c.name << " " << path;
            }
        }
        pool.reset();
        EXPECT_EQ(server.Connections(), c.connections) << c.name;
        EXPECT_EQ(count_requests(server), c.paths.size()) << c.name;
    }
}

TEST(ConnectionPool, HeadAndGetOfOnePageShareTheConnection)
{
    KeepingServer keeping;
    LoopbackServer server([&](LoopbackServer& s, int fd, int i) { keeping.Serve(s, fd, i); });
    auto pool = std::make_shared<HTTPConnectionPool>();
    EXPECT_EQ(fetch(pool, loopback_url(server.Port(), "/a"), true).body, kBody);
    EXPECT_EQ(fetch(pool, loopback_url(server.Port(), "/b"), true).body, kBody);
    pool.reset();
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(count_requests(server), 4u);
}

TEST(ConnectionPool, AKeptConnectionTheServerGaveUpIsReplacedOnce)
{
    struct Case {
        const char* name;
        KeepingServer server;
        int connections;
        size_t requests;
    } cases[] = {
        // Closed while idle: seen before the request goes out.
        {"closed idle", {-1, -1, false, 1}, 2, 2},
        // Closed or reset on reading the request: sent again on a fresh one.
        {"closed on the request", {0, 1, false, 0}, 2, 3},
        {"reset on the request", {0, 1, true, 0}, 2, 3},
    };
    for (Case& c : cases) {
        LoopbackServer server([&](LoopbackServer& s, int fd, int i) { c.server.Serve(s, fd, i); });
        auto pool = std::make_shared<HTTPConnectionPool>();
        EXPECT_EQ(fetch(pool, loopback_url(server.Port(), "/a")).body, kBody) << c.name;
        // Whether the server's end reaches the client before the next
        // request or after it, the outcome is the same.
        Fetched second = fetch(pool, loopback_url(server.Port(), "/b"));
        EXPECT_EQ(second.body, kBody) << c.name;
        EXPECT_EQ(second.last, 0) << c.name;
        pool.reset();
        EXPECT_EQ(server.Connections(), c.connections) << c.name;
        EXPECT_EQ(count_requests(server), c.requests) << c.name;
    }
}

TEST(ConnectionPool, AFreshConnectionThatFailsIsNotTriedAgain)
{
    // Every connection is dropped on its first request: without a kept
    // connection to blame, the failure stands.
    KeepingServer keeping{0, 0, false, 0};
    LoopbackServer server([&](LoopbackServer& s, int fd, int i) { keeping.Serve(s, fd, i); });
    auto pool = std::make_shared<HTTPConnectionPool>();
    Fetched got = fetch(pool, loopback_url(server.Port(), "/a"));
    EXPECT_EQ(got.last, -1);
    pool.reset();
    EXPECT_EQ(server.Connections(), 1);
}

TEST(ConnectionPool, IdleConnectionsCloseAfterTheLimitAndOnShut)
{
    KeepingServer keeping;
    LoopbackServer server([&](LoopbackServer& s, int fd, int i) { keeping.Serve(s, fd, i); });
    auto pool = std::make_shared<HTTPConnectionPool>(100000);
    EXPECT_EQ(fetch(pool, loopback_url(server.Port(), "/a")).body, kBody);
    EXPECT_EQ(pool->CountIdle(), 1u);
    EXPECT_TRUE(wait_for([&] { return pool->CountIdle() == 0; }))
        << "the idle connection outlived its limit";

    auto shut = std::make_shared<HTTPConnectionPool>();
    EXPECT_EQ(fetch(shut, loopback_url(server.Port(), "/a")).body, kBody);
    EXPECT_EQ(shut->CountIdle(), 1u);
    shut->Shut();
    EXPECT_EQ(shut->CountIdle(), 0u);
    // Given after Shut: closed at once.
    EXPECT_EQ(fetch(shut, loopback_url(server.Port(), "/a")).body, kBody);
    EXPECT_EQ(shut->CountIdle(), 0u);
    EXPECT_EQ(shut->Reused(), 0);
}

TEST(ConnectionPool, PlacesAreKeptApart)
{
    ProxyRoute none;
    ProxyRoute proxy;
    snprintf(proxy.host, sizeof(proxy.host), "Proxy.Example");
    proxy.port = 3128;
    EXPECT_EQ(HTTPConnectionPool::Key(true, "API.weather.gov", 443, none),
              "https://api.weather.gov:443");
    EXPECT_NE(HTTPConnectionPool::Key(true, "h", 443, none),
              HTTPConnectionPool::Key(false, "h", 443, none));
    EXPECT_NE(HTTPConnectionPool::Key(false, "h", 80, none),
              HTTPConnectionPool::Key(false, "h", 8080, none));
    EXPECT_EQ(HTTPConnectionPool::Key(false, "h", 80, proxy), "http://h:80 via proxy.example:3128");

    KeepingServer keeping;
    LoopbackServer first([&](LoopbackServer& s, int fd, int i) { keeping.Serve(s, fd, i); });
    LoopbackServer second([&](LoopbackServer& s, int fd, int i) { keeping.Serve(s, fd, i); });
    auto pool = std::make_shared<HTTPConnectionPool>();
    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(fetch(pool, loopback_url(first.Port(), "/a")).body, kBody);
        EXPECT_EQ(fetch(pool, loopback_url(second.Port(), "/a")).body, kBody);
    }
    EXPECT_EQ(pool->CountIdle(), 2u);
    pool.reset();
    EXPECT_EQ(first.Connections(), 1);
    EXPECT_EQ(second.Connections(), 1);
}
