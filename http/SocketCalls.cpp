// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/SocketCalls.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

// Holds the process-wide default time-outs and passes socket calls to the system, unless a planned
// failure takes their place. Each wrapper goes through guarded, which asks injected to count the
// call and decide; the resolver asks injected directly because it reports errors by return value,
// not errno. The time-outs are atomics shared by all threads, while the fault plan and the counts
// belong to the calling thread.
std::atomic<bigtime_t> gConnectTimeout{kDefaultSocketTimeout};
std::atomic<bigtime_t> gReceiveTimeout{kDefaultSocketTimeout};

constexpr int kCalls = int(SocketCall::Count);

// The arrays are indexed by SocketCall. failAt counts down to the call that fails, and zero or
// less means none is planned.
struct Faults {
    int32 failAt[kCalls] = {};
    int error[kCalls] = {};
    int32 made[kCalls] = {};
};

thread_local Faults tFaults;

// Counts the call; true when it is the one to fail (errno or the resolver
// error is then in *err).
bool injected(SocketCall call, int* err)
{
    int index = int(call);
    Faults& faults = tFaults;
    faults.made[index]++;
    // With nth = 2 the first call lowers the counter to 1 and passes, the second lowers it to 0
    // and fails, and later ones stop here and pass. A plan thus fires once.
    if (faults.failAt[index] <= 0)
        return false;
    if (--faults.failAt[index] != 0)
        return false;
    *err = faults.error[index];
    return true;
}

template <typename Result, typename Call>
Result guarded(SocketCall kind, Call call)
{
    int err = 0;
    if (injected(kind, &err)) {
        // errno is set last, right before returning, so that the caller reads the planned error as
        // if the system had set it.
        errno = err;
        return Result(-1);
    }
    return call();
}

} // namespace

void set_default_socket_timeouts(bigtime_t connectTimeout, bigtime_t receiveTimeout)
{
    gConnectTimeout.store(connectTimeout < 0 ? 0 : connectTimeout);
    gReceiveTimeout.store(receiveTimeout < 0 ? 0 : receiveTimeout);
}

bigtime_t default_connect_timeout()
{
    return gConnectTimeout.load();
}

bigtime_t default_receive_timeout()
{
    return gReceiveTimeout.load();
}

void socket_fail_call(SocketCall call, int32 nth, int err)
{
    int index = int(call);
    if (index < 0 || index >= kCalls)
        return;
    // A new plan replaces the earlier one for the same kind of call; an nth of 0 cancels it. The
    // count of calls made is left alone.
    tFaults.failAt[index] = nth;
    tFaults.error[index] = err;
}

void socket_reset_faults()
{
    // Clears the counts as well as the plans, for this thread only.
    tFaults = Faults();
}

int32 socket_call_count(SocketCall call)
{
    int index = int(call);
    return index >= 0 && index < kCalls ? tFaults.made[index] : 0;
}

int socket_call_socket(int domain, int type, int protocol)
{
    return guarded<int>(SocketCall::Socket, [&] { return socket(domain, type, protocol); });
}

int socket_call_connect(int fd, const sockaddr* address, socklen_t length)
{
    return guarded<int>(SocketCall::Connect, [&] { return connect(fd, address, length); });
}

int socket_call_bind(int fd, const sockaddr* address, socklen_t length)
{
    return guarded<int>(SocketCall::Bind, [&] { return bind(fd, address, length); });
}

int socket_call_listen(int fd, int backlog)
{
    return guarded<int>(SocketCall::Listen, [&] { return listen(fd, backlog); });
}

int socket_call_accept(int fd, sockaddr* address, socklen_t* length)
{
    // accept4 sets close-on-exec in the same step, so a program started by another thread cannot
    // inherit the connection in between.
    return guarded<int>(SocketCall::Accept,
                        [&] { return accept4(fd, address, length, SOCK_CLOEXEC); });
}

ssize_t socket_call_recv(int fd, void* buffer, size_t size, int flags)
{
    return guarded<ssize_t>(SocketCall::Recv, [&] { return recv(fd, buffer, size, flags); });
}

ssize_t socket_call_send(int fd, const void* buffer, size_t size, int flags)
{
    return guarded<ssize_t>(SocketCall::Send, [&] { return send(fd, buffer, size, flags); });
}

int socket_call_resolve(const char* name, int32* address)
{
    int err = 0;
    // A planned error of 0 or less is replaced, because returning 0 would claim success with
    // *address never filled in.
    if (injected(SocketCall::Resolve, &err))
        return err > 0 ? err : NO_RECOVERY;

    hostent entry;
    hostent* result = nullptr;
    size_t size = 1024;
    for (;;) {
        char* work = static_cast<char*>(malloc(size));
        if (work == nullptr)
            return NO_RECOVERY;
        int herr = 0;
        int status = gethostbyname_r(name, &entry, work, size, &result, &herr);
        // ERANGE means that the work buffer was too small. It doubles from 1024 up to 65536 bytes,
        // and a failure at that size is final.
        if (status == ERANGE && size < 65536) {
            free(work);
            size *= 2;
            continue;
        }
        if (status != 0 || result == nullptr || result->h_addrtype != AF_INET ||
            result->h_length != 4 || result->h_addr_list[0] == nullptr) {
            free(work);
            return herr > 0 ? herr : HOST_NOT_FOUND;
        }
        // The result points into the work buffer, so the address has to be copied out before the
        // buffer is freed.
        memcpy(address, result->h_addr_list[0], 4);
        free(work);
        return 0;
    }
}
