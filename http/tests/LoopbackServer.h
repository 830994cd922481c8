// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted peer on 127.0.0.1 for the HTTP library's tests. Each accepted
// connection is handed to the handler on the server's own thread, one at a
// time; the handler reads and writes the raw socket with the helpers below,
// all of which wait a bounded time only.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/SupportDefs.h"

class LoopbackServer
{
public:
    // fd is the accepted connection (closed after the handler returns),
    // index counts the connections from 0.
    using Handler = std::function<void(LoopbackServer& server, int fd, int index)>;

    explicit LoopbackServer(Handler handler, int backlog = 16)
        : fHandler(std::move(handler))
    {
        fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fListener, backlog);
        socklen_t length = sizeof(address);
        getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
        fPort = ntohs(address.sin_port);
        if (pipe(fStopPipe) != 0)
            fStopPipe[0] = fStopPipe[1] = -1;
        fThread = std::thread([this] { Run(); });
    }

    ~LoopbackServer()
    {
        fStopping = true;
        if (write(fStopPipe[1], "x", 1) < 0) {
        }
        fThread.join();
        close(fListener);
        close(fStopPipe[0]);
        close(fStopPipe[1]);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16 Port() const { return fPort; }
    int Connections() const { return fConnections.load(); }
    bool Stopping() const { return fStopping.load(); }

    // The request heads ReadHead has collected, in order.
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(fMutex);
        return fRequests;
    }

    // Reads one request head (up to and including the empty line), or what
    // arrived before the peer closed or 5 seconds passed.
    std::string ReadHead(int fd)
    {
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && WaitReadable(fd, 5000)) {
            if (recv(fd, &c, 1, 0) != 1)
                break;
            head += c;
        }
        std::lock_guard lock(fMutex);
        fRequests.push_back(head);
        return head;
    }

    static bool Send(int fd, const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }

    // Waits until the peer closes the connection (or the server stops, or
    // the time passes), discarding what it sends.
    void WaitForClose(int fd, int milliseconds = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        char buffer[256];
        while (std::chrono::steady_clock::now() < deadline && !fStopping) {
            if (!WaitReadable(fd, 50))
                continue;
            if (recv(fd, buffer, sizeof(buffer), 0) <= 0)
                return;
        }
    }

    // Closes with a reset instead of an orderly close.
    static void Reset(int fd)
    {
        linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    }

private:
    bool WaitReadable(int fd, int milliseconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!fStopping) {
            pollfd entries[2] = {{fd, POLLIN, 0}, {fStopPipe[0], POLLIN, 0}};
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now())
                               .count());
            if (left <= 0)
                return false;
            int ready = poll(entries, 2, left);
            if (ready < 0 && errno == EINTR)
                continue;
            return ready > 0 && (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        }
        return false;
    }

    void Run()
    {
        int index = 0;
        while (!fStopping) {
            pollfd entries[2] = {{fListener, POLLIN, 0}, {fStopPipe[0], POLLIN, 0}};
            if (poll(entries, 2, -1) <= 0)
                continue;
            if (entries[1].revents != 0)
                break;
            int fd = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            fConnections++;
            fHandler(*this, fd, index++);
            close(fd);
        }
    }

    Handler fHandler;
    int fListener = -1;
    int fStopPipe[2] = {-1, -1};
    uint16 fPort = 0;
    std::atomic<bool> fStopping{false};
    std::atomic<int> fConnections{0};
    std::mutex fMutex;
    std::vector<std::string> fRequests;
    std::thread fThread;
};

// A listener on 127.0.0.1 that never accepts and whose queue is full, so
// that a further connect to it waits like one to a silent host.
class FullListener
{
public:
    FullListener()
    {
        fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fListener, 0);
        socklen_t length = sizeof(address);
        getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
        fPort = ntohs(address.sin_port);
        // Connect until one attempt times out: the queue is then full.
        timeval shortWait{0, 100000};
        for (int i = 0; i < 8 && !fFull; i++) {
            int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            setsockopt(filler, SOL_SOCKET, SO_SNDTIMEO, &shortWait, sizeof(shortWait));
            fFull = connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0;
            fFillers.push_back(filler);
        }
    }
    ~FullListener()
    {
        for (int filler : fFillers)
            close(filler);
        close(fListener);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    uint16 Port() const { return fPort; }
    bool IsFull() const { return fFull; }

private:
    int fListener = -1;
    uint16 fPort = 0;
    bool fFull = false;
    std::vector<int> fFillers;
};

// "http://127.0.0.1:<port><path>"
inline std::string loopback_url(uint16 port, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}
