// SPDX-License-Identifier: GPL-3.0-or-later
// Streams over BSD sockets (IPv4 only), and the process-wide name resolver.
//
// Socket_IO wraps a descriptor; TCP_IO and UDP_IO create stream and
// datagram sockets; TCP_Listener is a bound, listening stream socket. A
// constructor that creates its socket owns it (closeOnDelete); one handed a
// descriptor does not, unless SetCOD(true). Constructors other than
// TCP_Listener's do not check the system calls: a failed one leaves a
// descriptor on which the first Read, Write or Connect fails.
//
// Socket objects are not locked; each is used by one thread at a time.
// Blocking calls are never retried on EINTR: a thread interrupted with
// suspend_thread/resume_thread sees them fail with B_INTERRUPTED. Sockets
// made here carry the process-wide time-outs (SocketCalls.h): a connect or
// receive that waits longer fails with B_TIMED_OUT.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include "support/DataIO.h"
#include "support/Locker.h"

class Socket_IO : public BDataIO
{
public:
    // Adopts the descriptor without owning it.
    explicit Socket_IO(int32 socket);
    ~Socket_IO() override;

    // Bytes received, 0 at the peer's orderly close, negative on error.
    ssize_t Read(void* buffer, size_t size) override;
    // Bytes sent (possibly fewer than asked), negative on error. A peer that
    // has gone makes it fail, never raises SIGPIPE.
    ssize_t Write(const void* buffer, size_t size) override;

    // 0 or a negative status.
    status_t Connect(const sockaddr_in* address);
    // 0; the resolver's error number (positive) when the name does not
    // resolve; or the connect's failure as a negative status.
    status_t Connect(const char* host, uint16 port);
    // address in network byte order, used unchanged. 0 or negative.
    status_t Bind(uint16 port, int32 address);
    status_t Listen(int32 backlog);
    // The new descriptor, or a negative status.
    int32 Accept(sockaddr* address, socklen_t* length);

    // The peer's dotted-quad address, asked for once; empty when unknown.
    const char* GetPeerName();
    int32 GetSocket() const { return socket; }
    // The port the socket is bound to (useful after binding port 0), or 0.
    uint16 GetLocalPort() const;
    // The result of the descriptor flag change (0 or negative).
    status_t SetBlocking(bool blocking);
    void SetCOD(bool closeOnDelete) { this->closeOnDelete = closeOnDelete; }
    // Time-outs in microseconds (0: wait for ever) for connect and send, and
    // for receive. 0 or a negative status.
    status_t SetTimeouts(bigtime_t connectTimeout, bigtime_t receiveTimeout);
    // A point in time (system_time(), microseconds; 0 for none) by which
    // every Read and Write must end: one that would wait past it fails with
    // B_TIMED_OUT, so that a peer sending a byte now and then cannot keep a
    // reader for longer than that. The time-outs still bound each call.
    void SetDeadline(bigtime_t deadline);
    bigtime_t Deadline() const { return fDeadline; }

    // Closes the descriptor once; later calls and the destructor do nothing.
    status_t Close();

    int32 socket;
    bool closeOnDelete;
    char peerName[16];

protected:
    // Used by the constructors that create their own socket.
    Socket_IO(int32 socket, bool closeOnDelete);

private:
    // Shortens the socket's time-out `option` so that a call ends by the
    // deadline; false when the deadline has passed.
    bool ApplyDeadline(int option, bigtime_t configured, bigtime_t* applied);

    bool fNonBlocking = false;
    bigtime_t fDeadline = 0;
    // The time-outs set before the deadline, and those the socket has now.
    bigtime_t fReceiveTimeout = 0;
    bigtime_t fSendTimeout = 0;
    bigtime_t fAppliedReceive = 0;
    bigtime_t fAppliedSend = 0;
    // The time-outs above are known (set through SetTimeouts, or read).
    bool fTimeoutsKnown = false;
};

class TCP_IO : public Socket_IO
{
public:
    // A new AF_INET stream socket, owned.
    TCP_IO();
    // Adopts the descriptor without owning it.
    explicit TCP_IO(int32 socket);
    ~TCP_IO() override;

    // The accepted descriptor (address filled), or a negative status.
    int32 Accept(sockaddr_in* address);
    int32 Accept();
};

class UDP_IO : public Socket_IO
{
public:
    // A new AF_INET datagram socket, owned.
    UDP_IO();
    // The same, bound to port on every local address.
    explicit UDP_IO(uint16 port);
    // Adopts the descriptor without owning it.
    explicit UDP_IO(int32 socket);
    ~UDP_IO() override;
};

class TCP_Listener : public TCP_IO
{
public:
    // A stream socket bound to port on every local address, listening with
    // acceptanceCount as backlog. Creating, binding and listening stop at
    // the first that fails: a socket whose bind failed never listens (it
    // would take a port of the system's choice). InitCheck tells.
    TCP_Listener(uint16 port, int32 acceptanceCount);
    // The same on one local address (network byte order), such as loopback.
    TCP_Listener(uint16 port, int32 acceptanceCount, int32 address);
    ~TCP_Listener() override;

    // B_OK when the socket listens, else the first failure's status
    // (strerror_status gives its words).
    status_t InitCheck() const { return fInitStatus; }
    uint16 GetPort() const { return port; }
    int32 GetAcceptanceCount() const { return acceptanceCount; }

    uint16 port;
    int32 acceptanceCount;

private:
    status_t fInitStatus = B_NO_INIT;
};

// Host-name lookups under one lock, remembering the last answer. The lock
// also covers the cached entry, so any thread may resolve at any time.
class DNSResolver
{
public:
    DNSResolver();
    virtual ~DNSResolver();
    DNSResolver(const DNSResolver&) = delete;
    DNSResolver& operator=(const DNSResolver&) = delete;

    // 0 with the IPv4 address (network byte order) in *address; otherwise
    // the resolver's error number, *address untouched. A name equal to the
    // last one resolved is answered from the cache; a failure keeps it.
    status_t ResolveName(const char* name, int32* address);

    BLocker* lock;
    char lastName[256];
    int32 lastAddress;
};

// The resolver every Connect by name uses. It exists before any caller and
// is never torn down.
extern DNSResolver& dns_resolver;
