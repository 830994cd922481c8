// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "http/SocketCalls.h"
#include "http/Socket_IO.h"
#include "http/tests/LoopbackServer.h"
#include "kernel/OS.h"
#include "support/tests/eventually.h"

namespace
{

// A name the C library rejects on its own, without asking any DNS server.
const char* const kUnresolvable = "no..such..host";

bool is_open(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

class SocketTest : public testing::Test
{
protected:
    void TearDown() override { socket_reset_faults(); }
};

// A connected pair of stream sockets over loopback.
struct TcpPair {
    TCP_Listener listener{0, 4, int32(htonl(INADDR_LOOPBACK))};
    TCP_IO client;
    int server = -1;

    TcpPair()
    {
        client.Connect("127.0.0.1", listener.GetLocalPort());
        server = listener.Accept();
    }
    ~TcpPair() { close(server); }
};

} // namespace

TEST_F(SocketTest, ReadWriteOverLoopback)
{
    TcpPair pair;
    ASSERT_GE(pair.server, 0);
    EXPECT_EQ(pair.client.Write("ping", 4), 4);
    char buffer[8] = {};
    ASSERT_EQ(recv(pair.server, buffer, sizeof(buffer), 0), 4);
    EXPECT_STREQ(buffer, "ping");
    ASSERT_EQ(send(pair.server, "pong", 4, 0), 4);
    EXPECT_EQ(pair.client.Read(buffer, sizeof(buffer)), 4);
    close(pair.server);
    pair.server = -1;
    EXPECT_EQ(pair.client.Read(buffer, sizeof(buffer)), 0) << "0 at the peer's orderly close";
    EXPECT_STREQ(pair.client.GetPeerName(), "127.0.0.1");
}

TEST_F(SocketTest, WriteToAPeerThatHasGoneFailsWithoutSigpipe)
{
    TcpPair pair;
    LoopbackServer::Reset(pair.server);
    close(pair.server);
    pair.server = -1;
    std::string block(65536, 'x');
    ssize_t result = 0;
    for (int i = 0; i < 100 && result >= 0; i++)
        result = pair.client.Write(block.data(), block.size());
    EXPECT_LT(result, 0) << "the process is still alive and the write failed";
}

TEST_F(SocketTest, ConnectFailures)
{
    TCP_IO refused;
    // A port that was just free: nothing listens there.
    uint16 port;
    {
        TCP_Listener probe(0, 1, int32(htonl(INADDR_LOOPBACK)));
        port = probe.GetLocalPort();
    }
    status_t status = refused.Connect("127.0.0.1", port);
    EXPECT_LT(status, 0);
    EXPECT_EQ(status, status_from_errno(ECONNREFUSED));

    TCP_IO unresolved;
    status = unresolved.Connect(kUnresolvable, 80);
    EXPECT_GT(status, 0) << "the resolver's error number";
    EXPECT_STREQ(unresolved.GetPeerName(), "") << "an unconnected socket has no peer";
}

TEST_F(SocketTest, ResolverCachesTheLastGoodName)
{
    int32 address = 0;
    ASSERT_EQ(dns_resolver.ResolveName("localhost", &address), 0);
    int32 before = socket_call_count(SocketCall::Resolve);
    ASSERT_EQ(dns_resolver.ResolveName("127.0.0.1", &address), 0);
    EXPECT_EQ(address, int32(htonl(INADDR_LOOPBACK)));
    ASSERT_EQ(dns_resolver.ResolveName("127.0.0.1", &address), 0);
    EXPECT_EQ(socket_call_count(SocketCall::Resolve), before + 1)
        << "the second came from the cache";

    int32 untouched = 12345;
    EXPECT_NE(dns_resolver.ResolveName(kUnresolvable, &untouched), 0);
    EXPECT_EQ(untouched, 12345);
    EXPECT_STREQ(dns_resolver.lastName, "127.0.0.1") << "a failure keeps the cached entry";
    ASSERT_EQ(dns_resolver.ResolveName("127.0.0.1", &address), 0);
    EXPECT_EQ(socket_call_count(SocketCall::Resolve), before + 2);

    ASSERT_EQ(dns_resolver.ResolveName("localhost", &address), 0);
    EXPECT_STREQ(dns_resolver.lastName, "localhost") << "another name replaces the entry";
    EXPECT_NE(dns_resolver.ResolveName("", &address), 0) << "an empty name never resolves";
}

TEST_F(SocketTest, ConnectByNameUsesTheResolver)
{
    TCP_Listener listener(0, 4, int32(htonl(INADDR_LOOPBACK)));
    int32 address = 0;
    dns_resolver.ResolveName("localhost", &address);
    int32 before = socket_call_count(SocketCall::Resolve);
    TCP_IO first;
    TCP_IO second;
    EXPECT_EQ(first.Connect("127.0.0.1", listener.GetLocalPort()), 0);
    EXPECT_EQ(second.Connect("127.0.0.1", listener.GetLocalPort()), 0);
    EXPECT_EQ(socket_call_count(SocketCall::Resolve), before + 1) << "two connects, one lookup";
}

TEST_F(SocketTest, ResolverIsSafeFromSeveralThreads)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; i++) {
                int32 address = 0;
                const char* name = (i + t) % 2 == 0 ? "localhost" : "127.0.0.1";
                if (dns_resolver.ResolveName(name, &address) != 0 ||
                    address != int32(htonl(INADDR_LOOPBACK)))
                    failures++;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(SocketTest, OwnershipOfDescriptors)
{
    int fd;
    {
        UDP_IO bound(uint16(0));
        fd = bound.GetSocket();
        ASSERT_TRUE(is_open(fd));
    }
    EXPECT_FALSE(is_open(fd)) << "a UDP_IO made with a port closes its socket";
    {
        TCP_Listener listener(0, 1);
        fd = listener.GetSocket();
        EXPECT_EQ(listener.GetAcceptanceCount(), 1);
        EXPECT_EQ(listener.GetPort(), 0);
        EXPECT_NE(listener.GetLocalPort(), 0);
    }
    EXPECT_FALSE(is_open(fd)) << "a listener closes its socket";

    fd = socket(AF_INET, SOCK_DGRAM, 0);
    {
        UDP_IO adopted{int32(fd)};
    }
    EXPECT_TRUE(is_open(fd)) << "an adopted descriptor stays open";
    {
        TCP_IO adopted(fd);
        adopted.SetCOD(true);
    }
    EXPECT_FALSE(is_open(fd)) << "unless SetCOD(true) was called";
}

TEST_F(SocketTest, CloseThenDeleteClosesOnce)
{
    auto* owned = new TCP_IO();
    int fd = owned->GetSocket();
    EXPECT_EQ(owned->Close(), B_OK);
    EXPECT_EQ(owned->Close(), B_OK);
    int reused = socket(AF_INET, SOCK_STREAM, 0); // most likely the same number
    delete owned;
    EXPECT_TRUE(is_open(reused)) << "descriptor " << fd << " must not be closed a second time";
    close(reused);
}

TEST_F(SocketTest, SetBlockingSwitchesTheDescriptor)
{
    TCP_IO socket;
    EXPECT_EQ(socket.SetBlocking(false), B_OK);
    EXPECT_NE(fcntl(socket.GetSocket(), F_GETFL) & O_NONBLOCK, 0);
    char c;
    EXPECT_LT(socket.Read(&c, 1), 0);
    EXPECT_EQ(socket.SetBlocking(true), B_OK);
    EXPECT_EQ(fcntl(socket.GetSocket(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(SocketTest, ReceiveTimeOutFailsTheRead)
{
    TcpPair pair;
    ASSERT_EQ(pair.client.SetTimeouts(1000000, 100000), B_OK);
    char c;
    bigtime_t start = system_time();
    EXPECT_EQ(pair.client.Read(&c, 1), B_TIMED_OUT);
    EXPECT_LT(system_time() - start, 5000000);
}

TEST_F(SocketTest, DefaultTimeOutsApplyToNewSockets)
{
    set_default_socket_timeouts(2000000, 1500000);
    TCP_IO fresh;
    set_default_socket_timeouts(kDefaultSocketTimeout, kDefaultSocketTimeout);
    timeval receive{};
    socklen_t length = sizeof(receive);
    getsockopt(fresh.GetSocket(), SOL_SOCKET, SO_RCVTIMEO, &receive, &length);
    // The kernel keeps the time in clock ticks.
    EXPECT_NEAR(double(receive.tv_sec) + double(receive.tv_usec) / 1e6, 1.5, 0.02);
    TCP_IO standard;
    getsockopt(standard.GetSocket(), SOL_SOCKET, SO_RCVTIMEO, &receive, &length);
    EXPECT_EQ(receive.tv_sec, 30);
}

TEST_F(SocketTest, ConnectTimeOutFailsTheConnect)
{
    // A listener whose queue is full drops further connection attempts, so
    // they wait like a connect to a silent host.
    FullListener silent;
    ASSERT_TRUE(silent.IsFull());
    TCP_IO attempt;
    attempt.SetTimeouts(200000, 200000);
    bigtime_t start = system_time();
    status_t status = attempt.Connect("127.0.0.1", silent.Port());
    bigtime_t elapsed = system_time() - start;
    EXPECT_EQ(status, B_TIMED_OUT);
    EXPECT_LT(elapsed, 3000000);
}

TEST_F(SocketTest, InjectedFailuresLookLikeRealOnes)
{
    TcpPair pair;
    char c;
    socket_fail_call(SocketCall::Recv, 1, ECONNRESET);
    EXPECT_EQ(pair.client.Read(&c, 1), status_from_errno(ECONNRESET));
    socket_fail_call(SocketCall::Send, 2, EPIPE);
    EXPECT_EQ(pair.client.Write("a", 1), 1);
    EXPECT_EQ(pair.client.Write("b", 1), status_from_errno(EPIPE));
    socket_fail_call(SocketCall::Resolve, 1, TRY_AGAIN);
    TCP_IO other;
    EXPECT_EQ(other.Connect("name.that.is.never.asked", 80), TRY_AGAIN);
}

TEST_F(SocketTest, ListenerStopsAtTheFirstFailedCall)
{
    TCP_Listener busy(0, 1, int32(htonl(INADDR_LOOPBACK)));
    ASSERT_EQ(busy.InitCheck(), B_OK);
    uint16 busyPort = busy.GetLocalPort();

    struct Case {
        const char* what;
        SocketCall failing; // Count: none injected, the port is busy
        int err;
        int32 bindsMade;
        int32 listensMade;
    };
    const Case cases[] = {
        {"no socket", SocketCall::Socket, EMFILE, 0, 0},
        {"the port is taken", SocketCall::Count, EADDRINUSE, 1, 0},
        {"bind refused", SocketCall::Bind, EACCES, 1, 0},
        {"listen refused", SocketCall::Listen, EOPNOTSUPP, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        socket_reset_faults();
        if (c.failing != SocketCall::Count)
            socket_fail_call(c.failing, 1, c.err);
        int32 binds = socket_call_count(SocketCall::Bind);
        int32 listens = socket_call_count(SocketCall::Listen);
        uint16 port = c.failing == SocketCall::Count ? busyPort : uint16(0);
        TCP_Listener listener(port, 1, int32(htonl(INADDR_LOOPBACK)));
        EXPECT_EQ(listener.InitCheck(), status_from_errno(c.err));
        EXPECT_EQ(socket_call_count(SocketCall::Bind) - binds, c.bindsMade);
        EXPECT_EQ(socket_call_count(SocketCall::Listen) - listens, c.listensMade);
        if (c.failing != SocketCall::Listen) {
            EXPECT_EQ(listener.GetLocalPort(), 0) << "listening on a port of the system's choice";
        }
    }
}

namespace
{

struct BlockedRead {
    TcpPair pair;
    std::atomic<ssize_t> result{1};
    std::atomic<bool> entered{false};
    thread_id thread;

    BlockedRead()
    {
        pair.client.SetTimeouts(0, 0); // only the interruption can end the wait
        thread = spawn_thread(
            [](void* data) -> int32 {
                auto* self = static_cast<BlockedRead*>(data);
                char c;
                self->entered = true;
                self->result = self->pair.client.Read(&c, 1);
                return 0;
            },
            "blocked read", B_NORMAL_PRIORITY, this);
        resume_thread(thread);
    }
    ~BlockedRead()
    {
        close(pair.server); // frees a reader that is still waiting
        pair.server = -1;
        status_t ignored;
        wait_for_thread(thread, &ignored);
    }
};

} // namespace

TEST_F(SocketTest, InterruptedReceiveFailsInsteadOfRetrying)
{
    BlockedRead reader;
    ASSERT_TRUE(eventually([&] { return reader.entered.load(); }));
    // The reader may not be inside recv yet; interrupt until it reacts.
    bool ended = eventually(
        [&] {
            suspend_thread(reader.thread);
            snooze(1000);
            resume_thread(reader.thread);
            return eventually([&] { return reader.result.load() != 1; },
                              std::chrono::milliseconds(50));
        },
        std::chrono::milliseconds(5000));
    ASSERT_TRUE(ended) << "the interrupted read did not return";
    EXPECT_EQ(reader.result.load(), B_INTERRUPTED);
}
