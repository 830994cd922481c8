// SPDX-License-Identifier: GPL-3.0-or-later
// The thin layer through which the socket classes make their system calls,
// with the time-out defaults and a failure injection for tests.
//
// Every wrapper returns what the system call returns and leaves errno set
// on failure; none retries on EINTR, so that a thread interrupted with
// suspend_thread/resume_thread sees its blocking call fail.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "support/SupportDefs.h"

// Time-outs for connecting (and sending) and for receiving, in microseconds;
// 0 waits for ever. New sockets of TCP_IO and UDP_IO start with these
// process-wide defaults (30 seconds unless changed).
inline constexpr bigtime_t kDefaultSocketTimeout = 30000000;
void set_default_socket_timeouts(bigtime_t connectTimeout, bigtime_t receiveTimeout);
bigtime_t default_connect_timeout();
bigtime_t default_receive_timeout();

enum class SocketCall : int32 {
    Socket,
    Connect,
    Bind,
    Listen,
    Accept,
    Recv,
    Send,
    Resolve,
    Count,
};

// Failure injection, for the calling thread only: the nth call of that kind
// from now on (1 = the next) fails with err (for Resolve: the h_errno value)
// instead of reaching the system. Counts of the calls made are kept too.
void socket_fail_call(SocketCall call, int32 nth, int err);
void socket_reset_faults();
int32 socket_call_count(SocketCall call);

int socket_call_socket(int domain, int type, int protocol);
int socket_call_connect(int fd, const sockaddr* address, socklen_t length);
int socket_call_bind(int fd, const sockaddr* address, socklen_t length);
int socket_call_listen(int fd, int backlog);
int socket_call_accept(int fd, sockaddr* address, socklen_t* length);
ssize_t socket_call_recv(int fd, void* buffer, size_t size, int flags);
ssize_t socket_call_send(int fd, const void* buffer, size_t size, int flags);
// gethostbyname_r for IPv4: 0 with the first address in network byte order,
// or the resolver's error number (positive).
int socket_call_resolve(const char* name, int32* address);
