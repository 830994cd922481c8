// SPDX-License-Identifier: GPL-3.0-or-later
// The event loop of nimbolo-cli serve in this process, on a loopback port:
// heads arriving in pieces, the deadlines, room for new connections, the
// stop, and that a plain file's answer allocates nothing.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "http/tests/Peers.h"
#include "serve_loop.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NIMBOLO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NIMBOLO_SANITIZED 1
#endif
#endif

#ifndef NIMBOLO_SANITIZED
// The allocations of the server's thread while counting is on, through
// glibc's own allocator underneath (a sanitizer brings its own: there the
// count is not taken).
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace
{
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
__thread bool tServerThread = false;

void count_allocation()
{
    if (tServerThread && gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc(size_t size)
{
    count_allocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    count_allocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size)
{
    count_allocation();
    return __libc_realloc(block, size);
}
extern "C" void free(void* block)
{
    __libc_free(block);
}
#else
namespace
{
__thread bool tServerThread = false;
}
#endif

namespace
{

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(5);

const std::string kSmall(2048, 's');

// A folder with a small and a larger file, served by a ServeLoop on a
// thread of its own until the fixture ends.
class Served
{
public:
    explicit Served(const ServeLimits& limits = ServeLimits())
    {
        peers::write_file(fRoot.Path() + "/small.bin", kSmall);
        peers::write_file(fRoot.Path() + "/large.bin", std::string(16 << 20, 'l'));
        fConfig.root = fRoot.Path();
        fConfig.rootFd = open(fRoot.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(fListener, 1024) != 0 ||
            getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket: " << strerror(errno);
        port = ntohs(address.sin_port);
        fStop = eventfd(0, EFD_CLOEXEC);
        fLoop = std::make_unique<ServeLoop>(fConfig, fListener, fStop, limits);
        fThread = std::thread([this] {
            tServerThread = true;
            fResult = fLoop->Run();
        });
    }
    ~Served() { Stop(); }

    // Ends the loop; true when it stopped cleanly.
    bool Stop()
    {
        if (fThread.joinable()) {
            uint64 one = 1;
            EXPECT_EQ(write(fStop, &one, sizeof(one)), ssize_t(sizeof(one)));
            fThread.join();
            close(fStop);
            close(fListener);
            close(fConfig.rootFd);
        }
        return fResult;
    }

    uint16 port = 0;

private:
    peers::TempDir fRoot;
    ServeConfig fConfig;
    int fListener = -1;
    int fStop = -1;
    std::unique_ptr<ServeLoop> fLoop;
    std::thread fThread;
    bool fResult = false;
};

// A client connection with bounded reads.
class Client
{
public:
    explicit Client(uint16 port)
    {
        fSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        int one = 1;
        setsockopt(fSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        if (connect(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            ADD_FAILURE() << "cannot connect: " << strerror(errno);
    }
    ~Client() { close(fSocket); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Send(const std::string& bytes)
    {
        ASSERT_EQ(send(fSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }

    // Reads until `answers` whole answers have come (by their
    // Content-Length), the server closes, or the wait runs out.
    std::string ReadAnswers(int answers, std::chrono::milliseconds wait = kWait)
    {
        auto until = Clock::now() + wait;
        while (CountAnswers() < answers && !closed && ReadSome(until))
            ;
        return fReceived;
    }
    // Reads until the server closes; false when the wait runs out first.
    bool ReadToClose(std::chrono::milliseconds wait = kWait)
    {
        auto until = Clock::now() + wait;
        while (!closed && ReadSome(until))
            ;
        return closed;
    }
    // Reads what has come or comes first; false when nothing comes in time.
    bool ReadSomething(std::chrono::milliseconds wait = kWait)
    {
        size_t before = fReceived.size();
        return ReadSome(Clock::now() + wait) && fReceived.size() > before;
    }
    // Whether the server has closed, without waiting.
    bool ClosedNow()
    {
        char c;
        ssize_t n = recv(fSocket, &c, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN);
    }

    std::string& Received() { return fReceived; }
    bool closed = false;

private:
    bool ReadSome(Clock::time_point until)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fSocket, POLLIN, 0};
        if (poll(&entry, 1, int(left.count())) <= 0)
            return false;
        char buffer[65536];
        ssize_t n = recv(fSocket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            closed = true;
        else
            fReceived.append(buffer, size_t(n));
        return true;
    }

    int CountAnswers() const
    {
        int count = 0;
        size_t at = 0;
        for (;;) {
            size_t end = fReceived.find("\r\n\r\n", at);
            if (end == std::string::npos)
                return count;
            size_t field = fReceived.find("Content-Length: ", at);
            size_t length = field < end ? std::stoul(fReceived.substr(field + 16)) : 0;
            if (fReceived.compare(at, 5, "HEAD ") == 0 || end + 4 + length > fReceived.size())
                return count;
            at = end + 4 + length;
            count++;
        }
    }

    int fSocket = -1;
    std::string fReceived;
};

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

const std::string kRequest = "GET /small.bin HTTP/1.1\r\nHost: x\r\n\r\n";
const std::string kLastRequest = "GET /small.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

TEST(ServeLoop, HeadsArrivingInPiecesAreAnsweredOnce)
{
    Served served;
    const std::string stream = kRequest + kLastRequest;
    const size_t firstEnd = kRequest.size();
    struct Row {
        const char* name;
        std::vector<size_t> cuts; // offsets where a new piece begins
    };
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < stream.size(); i++)
        everyByte.push_back(i);
    const Row rows[] = {
        {"after the first byte", {1}},
        {"inside the method", {2}},
        {"between CR and LF of the request line", {kRequest.find('\n')}},
        {"inside the blank line", {firstEnd - 1}},
        {"between the two CR LFs", {firstEnd - 2}},
        {"right after the first head", {firstEnd}},
        {"inside the second head's field", {firstEnd + 40}},
        {"every byte alone", everyByte},
    };
    for (const Row& row : rows) {
        Client client(served.port);
        size_t from = 0;
        for (size_t cut : row.cuts) {
            client.Send(stream.substr(from, cut - from));
            from = cut;
            // Not a synchronisation: only so that the pieces tend to arrive
            // apart; the answers must not depend on how they arrive.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        client.Send(stream.substr(from));
        ASSERT_TRUE(client.ReadToClose()) << row.name;
        const std::string& answer = client.Received();
        EXPECT_EQ(count_of(answer, "HTTP/1.1 200 OK\r\n"), 2) << row.name;
        EXPECT_EQ(count_of(answer, kSmall), 2) << row.name;
        EXPECT_EQ(count_of(answer, "Connection: close"), 1) << row.name;
    }
}

TEST(ServeLoop, HeadArrivalLimitRunsFromTheEndOfTheLastAnswer)
{
    ServeLimits limits;
    limits.headArrival = 1000000;
    Served served(limits);

    // Kept alive, then nothing: closed at the limit, without an answer.
    Client silent(served.port);
    silent.Send(kRequest);
    ASSERT_EQ(count_of(silent.ReadAnswers(1), "HTTP/1.1 200 OK"), 1);
    auto answered = Clock::now();
    ASSERT_TRUE(silent.ReadToClose()) << "the idle connection was not closed";
    double idle = std::chrono::duration<double>(Clock::now() - answered).count();
    EXPECT_GT(idle, 0.9);
    EXPECT_EQ(count_of(silent.Received(), "HTTP/1.1 "), 1);

    // A head begun half-way through the wait does not get a new wait.
    Client slow(served.port);
    slow.Send(kRequest);
    ASSERT_EQ(count_of(slow.ReadAnswers(1), "HTTP/1.1 200 OK"), 1);
    answered = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    slow.Send("GET /small.bin HTTP/1.1\r\nHost:");
    ASSERT_TRUE(slow.ReadToClose());
    double waited = std::chrono::duration<double>(Clock::now() - answered).count();
    EXPECT_GT(waited, 0.9);
    EXPECT_LT(waited, 1.4) << "the limit restarted with the head's first byte";
    EXPECT_NE(slow.Received().find("HTTP/1.1 400 Bad Request"), std::string::npos)
        << slow.Received().substr(0, 200);
    EXPECT_NE(slow.Received().find("Incomplete request"), std::string::npos);
}

TEST(ServeLoop, AnAnswerThatStallsEndsAtTheSendLimit)
{
    ServeLimits limits;
    limits.send = 300000;
    Served served(limits);
    Client reader(served.port);
    reader.Send("GET /large.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    // The client reads nothing for a while, so the answer stops moving.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_TRUE(reader.ReadToClose());
    EXPECT_LT(reader.Received().size(), size_t(16 << 20));
    // Others are answered all along.
    Client other(served.port);
    other.Send(kLastRequest);
    EXPECT_EQ(count_of(other.ReadAnswers(1), kSmall), 1);
}

void raise_descriptor_limit()
{
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GE(limit.rlim_cur, rlim_t(2 * kMaxConnections + 64)) << "too few descriptors";
}

TEST(ServeLoop, IdleConnectionsCloseWhenRoomRunsShort)
{
    raise_descriptor_limit();
    Served served;
    // Connected, nothing sent: waiting for a first head, not idle.
    constexpr int kSilent = 8;
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < kSilent; i++)
        silent.push_back(std::make_unique<Client>(served.port));
    // Answered and kept alive: idle. The server takes connections in the
    // order they come, so the last answer means it holds all of them.
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < kCloseIdleFrom - kSilent; i++) {
        idle.push_back(std::make_unique<Client>(served.port));
        idle.back()->Send(kRequest);
        ASSERT_EQ(count_of(idle.back()->ReadAnswers(1), kSmall), 1) << i;
    }

    Client fresh(served.port);
    fresh.Send(kLastRequest);
    EXPECT_EQ(count_of(fresh.ReadAnswers(1), kSmall), 1);
    for (auto& client : idle)
        ASSERT_TRUE(client->ReadToClose()) << "an idle connection stayed open";
    for (auto& client : silent)
        EXPECT_FALSE(client->ClosedNow()) << "a connection waiting for its head was closed";
}

TEST(ServeLoop, AFullServerOfAnswersRefusesWith503)
{
    raise_descriptor_limit();
    Served served;
    std::vector<std::unique_ptr<Client>> stalled;
    for (int i = 0; i < kMaxConnections; i++) {
        stalled.push_back(std::make_unique<Client>(served.port));
        stalled.back()->Send("GET /large.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // Each of them has begun its answer once its first bytes come.
    for (auto& client : stalled) {
        ASSERT_TRUE(client->ReadSomething());
    }
    Client refused(served.port);
    ASSERT_TRUE(refused.ReadToClose());
    EXPECT_EQ(refused.Received().rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u)
        << refused.Received().substr(0, 80);
    EXPECT_NE(refused.Received().find("Too many connections"), std::string::npos);
}

// What a burst of clients got: each connects, sends one whole request at
// once (Send::WithConnect; or once all have connected) and reads until it
// has a whole head, the server closes, or the wait runs out. With Hold::Yes a client that has its head keeps the
// connection, reading no more, until every client has its outcome.
struct BurstOutcome {
    int ok = 0;          // 200
    int unavailable = 0; // 503 with Retry-After
    int otherReply = 0;  // any other head
    int noReply = 0;     // closed or reset before a whole head came
    int late = 0;        // nothing in time
};

enum class Send { WithConnect, AfterConnects };
enum class Hold { No, Yes };

BurstOutcome run_burst(uint16 port, int clients, const std::string& request, Send sending,
                       Hold hold)
{
    struct Peer {
        int fd = -1;
        bool sent = false;
        bool done = false;
        std::string received;
    };
    std::vector<Peer> crowd(static_cast<size_t>(clients));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    for (Peer& peer : crowd) {
        peer.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // A held answer fills little of the machine's socket memory.
        int small = 8192;
        if (hold == Hold::Yes)
            setsockopt(peer.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        if (connect(peer.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
            errno != EINPROGRESS)
            ADD_FAILURE() << "cannot connect: " << strerror(errno);
        // Connected at once (loopback) unless the listener's queue is full.
        peer.sent = sending == Send::WithConnect &&
                    send(peer.fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                        ssize_t(request.size());
    }
    BurstOutcome outcome;
    auto finish = [&](Peer& peer) {
        peer.done = true;
        const std::string& r = peer.received;
        size_t headEnd = r.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            outcome.noReply++;
        else if (r.rfind("HTTP/1.1 200 ", 0) == 0)
            outcome.ok++;
        else if (r.rfind("HTTP/1.1 503 ", 0) == 0 &&
                 r.substr(0, headEnd).find("\r\nRetry-After: ") != std::string::npos)
            outcome.unavailable++;
        else
            outcome.otherReply++;
        if (hold == Hold::No || headEnd == std::string::npos) {
            close(peer.fd);
            peer.fd = -1;
        }
    };
    auto until = Clock::now() + std::chrono::seconds(30);
    std::vector<pollfd> entries;
    std::vector<Peer*> polled;
    for (;;) {
        entries.clear();
        polled.clear();
        for (Peer& peer : crowd) {
            if (peer.done)
                continue;
            entries.push_back({peer.fd, short(peer.sent ? POLLIN : POLLOUT), 0});
            polled.push_back(&peer);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (entries.empty() || left.count() <= 0)
            break;
        if (poll(entries.data(), entries.size(), int(left.count())) < 0 && errno != EINTR)
            break;
        for (size_t i = 0; i < entries.size(); i++) {
            Peer& peer = *polled[i];
            if (entries[i].revents == 0)
                continue;
            if (!peer.sent) {
                int error = 0;
                socklen_t length = sizeof(error);
                getsockopt(peer.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0 || send(peer.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                                      ssize_t(request.size()))
                    finish(peer);
                peer.sent = true;
                continue;
            }
            char buffer[4096];
            ssize_t n = recv(peer.fd, buffer, sizeof(buffer), 0);
            if (n > 0)
                peer.received.append(buffer, size_t(n));
            if (n <= 0 || peer.received.find("\r\n\r\n") != std::string::npos)
                finish(peer);
        }
    }
    for (Peer& peer : crowd) {
        if (!peer.done)
            outcome.late++;
        if (peer.fd >= 0)
            close(peer.fd);
    }
    return outcome;
}

TEST(ServeLoop, EveryClientOfABurstGetsAReply)
{
    raise_descriptor_limit();
    constexpr int kBurst = 2000;
    const std::string kLarge = "GET /large.bin HTTP/1.1\r\nHost: x\r\n\r\n";
    enum class Expect { Answers, SomeRefused, Replies };
    struct Row {
        const char* name;
        std::string request;
        Send send;
        Hold hold;
        Expect expect;
    };
    const Row rows[] = {
        {"small file, kept alive", kRequest, Send::WithConnect, Hold::No, Expect::Answers},
        {"small file, then close", kLastRequest, Send::WithConnect, Hold::No, Expect::Answers},
        {"small file, kept alive and held", kRequest, Send::WithConnect, Hold::Yes,
         Expect::Answers},
        // The server has accepted its fill before the first request comes:
        // those it closes to make room are refused, not dropped.
        {"small file, sent after every connect", kRequest, Send::AfterConnects, Hold::No,
         Expect::Replies},
        // Answers that cannot finish hold their connections: the server
        // fills up and the rest are refused.
        {"large file, held", kLarge, Send::WithConnect, Hold::Yes, Expect::SomeRefused},
    };
    for (const Row& row : rows) {
        Served served;
        BurstOutcome got = run_burst(served.port, kBurst, row.request, row.send, row.hold);
        EXPECT_EQ(got.noReply, 0) << row.name << ": clients closed without a reply";
        EXPECT_EQ(got.late, 0) << row.name << ": clients without a reply in time";
        EXPECT_EQ(got.otherReply, 0) << row.name;
        EXPECT_EQ(got.ok + got.unavailable, kBurst) << row.name;
        if (row.expect == Expect::Answers) {
            EXPECT_EQ(got.ok, kBurst) << row.name << ": " << got.unavailable << " refused";
        } else if (row.expect == Expect::SomeRefused) {
            EXPECT_GT(got.unavailable, 0) << row.name;
        }
    }
}

TEST(ServeLoop, StopClosesEveryConnection)
{
    Served served;
    Client idle(served.port);
    idle.Send(kRequest);
    ASSERT_EQ(count_of(idle.ReadAnswers(1), kSmall), 1);
    Client partial(served.port);
    partial.Send("GET /small.bin HTTP/1.1\r\n");
    auto started = Clock::now();
    EXPECT_TRUE(served.Stop());
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
    EXPECT_TRUE(idle.ReadToClose());
    EXPECT_TRUE(partial.ReadToClose());
}

TEST(ServeLoop, PlainFilesAreAnsweredWithoutAllocating)
{
#ifdef NIMBOLO_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator cannot be counted";
#else
    Served served;
    const std::string requests[] = {
        kRequest,
        "HEAD /small.bin HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /small.bin HTTP/1.1\r\nHost: x\r\nRange: bytes=100-199\r\nUser-Agent: t\r\n\r\n",
        "GET /small.bin HTTP/1.1\r\nHost: x\r\nRange: bytes=5000-\r\n\r\n",
    };
    auto exchange = [&](bool count) {
        Client client(served.port);
        gCounting = count;
        for (int round = 0; round < 50; round++) {
            for (const std::string& request : requests)
                client.Send(request);
        }
        client.Send(kLastRequest);
        EXPECT_TRUE(client.ReadToClose());
        gCounting = false;
        EXPECT_EQ(count_of(client.Received(), "HTTP/1.1 200 OK"), 101);
        EXPECT_EQ(count_of(client.Received(), "HTTP/1.1 206 Partial Content"), 50);
        EXPECT_EQ(count_of(client.Received(), "HTTP/1.1 416 "), 50);
    };
    exchange(false); // the connection's storage is made once
    gAllocations = 0;
    exchange(true); // a new connection reuses it
    EXPECT_EQ(gAllocations.load(), 0);

    // The count does see the server's allocations: an error page is made
    // as a string.
    Client missing(served.port);
    gCounting = true;
    missing.Send("GET /missing.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(missing.ReadToClose());
    gCounting = false;
    EXPECT_NE(missing.Received().find("HTTP/1.1 404 "), std::string::npos);
    EXPECT_GT(gAllocations.load(), 0);
#endif
}

} // namespace
