// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/Socket_IO.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "http/SocketCalls.h"
#include "kernel/OS.h"

namespace
{

// Wraps IPv4 sockets as stream-like objects whose calls return a count, a descriptor or a negative
// status taken from errno. The TCP and UDP constructors create a socket and give it the default
// time-outs; the listener goes on to bind and listen. Read and Write first call ApplyDeadline,
// which shortens the socket's own time-out so that a series of calls ends by one common moment.
// For this the object remembers both the configured time-outs and those last applied to the
// socket.
status_t socket_error()
{
    return status_from_errno(errno);
}

// 1500000 becomes 1 second and 500000 microseconds. The split is needed because the kernel refuses
// a tv_usec of a million or more.
timeval to_timeval(bigtime_t microseconds)
{
    timeval value;
    value.tv_sec = time_t(microseconds / 1000000);
    value.tv_usec = suseconds_t(microseconds % 1000000);
    return value;
}

// Returns the descriptor, or the negative status in its place, so one field can carry either.
// Close-on-exec keeps programs started later from inheriting the socket.
int32 new_socket(int type)
{
    int fd = socket_call_socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return socket_error();
    return fd;
}

} // namespace

// A descriptor passed in this way stays the caller's: the destructor does not close it.
Socket_IO::Socket_IO(int32 socket)
    : Socket_IO(socket, false)
{
}

Socket_IO::Socket_IO(int32 socket, bool closeOnDelete)
    : socket(socket)
    , closeOnDelete(closeOnDelete)
{
    peerName[0] = '\0';
}

Socket_IO::~Socket_IO()
{
    if (closeOnDelete)
        Close();
}

ssize_t Socket_IO::Read(void* buffer, size_t size)
{
    // A deadline already passed ends the call here, even if data is waiting in the socket.
    if (!ApplyDeadline(SO_RCVTIMEO, fReceiveTimeout, &fAppliedReceive))
        return B_TIMED_OUT;
    ssize_t received = socket_call_recv(socket, buffer, size, 0);
    if (received >= 0)
        return received;
    // A blocking socket reports its receive time-out as EAGAIN.
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && !fNonBlocking)
        return B_TIMED_OUT;
    return socket_error();
}

ssize_t Socket_IO::Write(const void* buffer, size_t size)
{
    if (!ApplyDeadline(SO_SNDTIMEO, fSendTimeout, &fAppliedSend))
        return B_TIMED_OUT;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
    // would by default end the process. The count may be smaller than size, so callers have to
    // send the rest themselves.
    ssize_t sent = socket_call_send(socket, buffer, size, MSG_NOSIGNAL);
    if (sent >= 0)
        return sent;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && !fNonBlocking)
        return B_TIMED_OUT;
    return socket_error();
}

status_t Socket_IO::Connect(const sockaddr_in* address)
{
    if (socket_call_connect(socket, reinterpret_cast<const sockaddr*>(address), sizeof(*address)) ==
        0)
        return B_OK;
    // A blocking connect that ran into its time-out reports EINPROGRESS.
    if (errno == EINPROGRESS && !fNonBlocking)
        return B_TIMED_OUT;
    return socket_error();
}

status_t Socket_IO::Connect(const char* host, uint16 port)
{
    int32 resolved = 0;
    if (status_t status = dns_resolver.ResolveName(host, &resolved); status != 0)
        return status;
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // The resolved address is stored without conversion and so must already be in network byte
    // order, unlike the port.
    address.sin_addr.s_addr = uint32(resolved);
    return Connect(&address);
}

// The port is in host byte order, but the address is expected in network byte order, as in the
// htonl(INADDR_ANY) passed by the constructors below.
status_t Socket_IO::Bind(uint16 port, int32 address)
{
    sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = uint32(address);
    if (socket_call_bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
        return socket_error();
    return B_OK;
}

status_t Socket_IO::Listen(int32 backlog)
{
    if (socket_call_listen(socket, backlog) != 0)
        return socket_error();
    return B_OK;
}

// The descriptor returned belongs to the caller. Wrapping it in TCP_IO(int32) does not change
// that, as that constructor leaves it open.
int32 Socket_IO::Accept(sockaddr* address, socklen_t* length)
{
    int fd = socket_call_accept(socket, address, length);
    if (fd < 0)
        return socket_error();
    return fd;
}

const char* Socket_IO::GetPeerName()
{
    // The name is looked up once and then kept in the object. A failure leaves it empty, so the
    // next call tries again.
    if (peerName[0] == '\0') {
        sockaddr_in peer;
        socklen_t length = sizeof(peer);
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET) {
            if (inet_ntop(AF_INET, &peer.sin_addr, peerName, sizeof(peerName)) == nullptr)
                peerName[0] = '\0';
        }
    }
    return peerName;
}

// After binding to port 0 this tells which port the system chose. 0 stands for failure.
uint16 Socket_IO::GetLocalPort() const
{
    sockaddr_in local;
    socklen_t length = sizeof(local);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET)
        return 0;
    return ntohs(local.sin_port);
}

status_t Socket_IO::SetBlocking(bool blocking)
{
    int flags = fcntl(socket, F_GETFL);
    if (flags < 0)
        return socket_error();
    // The current flags are read first so that only O_NONBLOCK changes.
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (fcntl(socket, F_SETFL, flags) != 0)
        return socket_error();
    // Read, Write and Connect rely on this flag to tell a time-out from a non-blocking socket that
    // merely is not ready.
    fNonBlocking = !blocking;
    return B_OK;
}

status_t Socket_IO::SetTimeouts(bigtime_t connectTimeout, bigtime_t receiveTimeout)
{
    // Linux applies the send time-out to connect as well.
    timeval send = to_timeval(connectTimeout < 0 ? 0 : connectTimeout);
    timeval receive = to_timeval(receiveTimeout < 0 ? 0 : receiveTimeout);
    if (setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof(send)) != 0 ||
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof(receive)) != 0) {
        // The first option may have been set before the second failed, so the remembered values
        // can no longer be trusted; SetDeadline reads them from the socket again when it next
        // starts from no deadline.
        fTimeoutsKnown = false;
        return socket_error();
    }
    fSendTimeout = fAppliedSend = connectTimeout < 0 ? 0 : connectTimeout;
    fReceiveTimeout = fAppliedReceive = receiveTimeout < 0 ? 0 : receiveTimeout;
    fTimeoutsKnown = true;
    return B_OK;
}

namespace
{

// A deadline may be overshot by this much before the time-out is shortened
// again, so that a reader taking one byte per call does not set the socket
// option for every byte.
constexpr bigtime_t kDeadlineSlack = 50000;

bigtime_t read_timeout(int socket, int option)
{
    timeval value{};
    socklen_t length = sizeof(value);
    if (getsockopt(socket, SOL_SOCKET, option, &value, &length) != 0)
        return 0;
    return bigtime_t(value.tv_sec) * 1000000 + value.tv_usec;
}

void write_timeout(int socket, int option, bigtime_t microseconds)
{
    timeval value = to_timeval(microseconds);
    setsockopt(socket, SOL_SOCKET, option, &value, sizeof(value));
}

} // namespace

void Socket_IO::SetDeadline(bigtime_t deadline)
{
    if (deadline == fDeadline)
        return;
    // Descriptors from outside may carry time-outs set elsewhere. They are read before the first
    // deadline takes effect, because afterwards the socket may hold shortened values that must not
    // be taken for the configured ones.
    if (fDeadline == 0 && !fTimeoutsKnown) {
        fReceiveTimeout = fAppliedReceive = read_timeout(socket, SO_RCVTIMEO);
        fSendTimeout = fAppliedSend = read_timeout(socket, SO_SNDTIMEO);
        fTimeoutsKnown = true;
    }
    fDeadline = deadline;
    // A deadline of 0 removes the limit and puts back the configured time-outs where they were
    // changed. Any other value touches no socket option here; the next Read or Write does that.
    if (deadline == 0) {
        if (fAppliedReceive != fReceiveTimeout)
            write_timeout(socket, SO_RCVTIMEO, fReceiveTimeout);
        if (fAppliedSend != fSendTimeout)
            write_timeout(socket, SO_SNDTIMEO, fSendTimeout);
    }
}

bool Socket_IO::ApplyDeadline(int option, bigtime_t configured, bigtime_t* applied)
{
    if (fDeadline == 0)
        return true;
    // The deadline is an absolute time on the system_time() clock, so each call gets only what is
    // left of it.
    bigtime_t left = fDeadline - system_time();
    if (left <= 0)
        return false;
    // 0 waits for ever, for the configured time-out as for the socket's.
    bigtime_t wanted = configured == 0 || left < configured ? left : configured;
    // With 2 s left and 30 s configured, the applied value drops to 2000000. A read 10 ms later
    // wants 1990000, which is within the slack, so no system call is made. An applied 0 would wait
    // for ever and therefore always counts as too long.
    bool overshoots = *applied == 0 || *applied > wanted + kDeadlineSlack;
    bool tooShort = *applied < wanted - kDeadlineSlack;
    if (overshoots || tooShort) {
        write_timeout(socket, option, wanted);
        *applied = wanted;
    }
    return true;
}

status_t Socket_IO::Close()
{
    if (socket < 0)
        return B_OK;
    int result = close(socket);
    // Clearing the field makes a second Close, or the destructor after an explicit one, harmless:
    // the number may by then belong to another file.
    socket = -1;
    return result == 0 ? B_OK : socket_error();
}

// TCP

TCP_IO::TCP_IO()
    : Socket_IO(new_socket(SOCK_STREAM), true)
{
    // If no socket could be created, the field holds the error status, and there is nothing to set
    // time-outs on.
    if (socket >= 0)
        SetTimeouts(default_connect_timeout(), default_receive_timeout());
}

TCP_IO::TCP_IO(int32 socket)
    : Socket_IO(socket)
{
}

TCP_IO::~TCP_IO() = default;

int32 TCP_IO::Accept(sockaddr_in* address)
{
    socklen_t length = sizeof(*address);
    return Socket_IO::Accept(reinterpret_cast<sockaddr*>(address), &length);
}

int32 TCP_IO::Accept()
{
    sockaddr_in ignored;
    return Accept(&ignored);
}

// UDP

UDP_IO::UDP_IO()
    : Socket_IO(new_socket(SOCK_DGRAM), true)
{
    if (socket >= 0)
        SetTimeouts(default_connect_timeout(), default_receive_timeout());
}

UDP_IO::UDP_IO(uint16 port)
    : UDP_IO()
{
    Bind(port, int32(htonl(INADDR_ANY)));
}

UDP_IO::UDP_IO(int32 socket)
    : Socket_IO(socket)
{
}

UDP_IO::~UDP_IO() = default;

// Listener

TCP_Listener::TCP_Listener(uint16 port, int32 acceptanceCount)
    : TCP_Listener(port, acceptanceCount, int32(htonl(INADDR_ANY)))
{
}

TCP_Listener::TCP_Listener(uint16 port, int32 acceptanceCount, int32 address)
    : port(port)
    , acceptanceCount(acceptanceCount)
{
    // A failed socket call left its status in place of the descriptor.
    if (socket < 0) {
        fInitStatus = socket;
        return;
    }
    // A restarted server can take its port back at once instead of waiting
    // for the old connections' TIME_WAIT; a port another socket listens on
    // stays busy.
    int reuse = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    // SO_REUSEADDR has to be set before this call, since bind is what consults it.
    fInitStatus = Bind(port, address);
    // Listening only after a successful bind keeps the first error in fInitStatus. Linux would
    // also let an unbound socket listen, on a port of its own choosing.
    if (fInitStatus == B_OK)
        fInitStatus = Listen(acceptanceCount);
}

TCP_Listener::~TCP_Listener() = default;
