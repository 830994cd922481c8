// SPDX-License-Identifier: GPL-3.0-or-later
// The channel between the tray's (or the shelf's) host processes and the
// programs that talk to them: a Unix stream socket per host in the user's
// runtime directory ($XDG_RUNTIME_DIR, else /tmp/nimbolo-<uid>, made 0700),
// mode 0600. Each side checks the other's user id (SO_PEERCRED) and refuses
// any other user. One request line, one reply line per connection.
//
// Free functions and a small listener; callable from any thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "support/SupportDefs.h"

namespace deskbar
{

// The socket path for a host of `role` ("tray", "shelf") and `name`: B_OK,
// B_BAD_VALUE for a name with characters other than letters, digits, '.',
// '-', '_' (or empty), B_NAME_TOO_LONG past the socket path limit, or the
// error of making the directory (B_NOT_ALLOWED when it is not ours).
[[nodiscard]] status_t host_socket_path(const char* role, const char* name, std::string* path);

// Sends `request` (one line, without its line break) to the host at `path`
// and reads its one-line reply, waiting at most `timeout` microseconds for
// the connection and as long again for the reply.
// B_OK; B_ENTRY_NOT_FOUND when no host listens there; B_NOT_ALLOWED when
// the host belongs to another user; B_TIMED_OUT; B_IO_ERROR.
[[nodiscard]] status_t host_request(const std::string& path, const std::string& request,
                                    std::string* reply, bigtime_t timeout);

// A host started by a program reports how its start went through a
// descriptor it inherits (its number is the argument after the role).
// host_report_fd takes it from the arguments (-1 when there is none) and
// makes it close-on-exec; write_host_status sends the status and closes
// it; read_host_status waits for the status at most `timeout`
// microseconds: the status, B_TIMED_OUT, or B_ERROR when the host ended
// first.
int host_report_fd(int argc, char** argv);
void write_host_status(int fd, status_t status);
[[nodiscard]] status_t read_host_status(int fd, bigtime_t timeout);
// Reads exactly `size` bytes within the deadline (a system_time() value):
// B_OK, B_TIMED_OUT, or B_ERROR at the end of the data or on an error.
[[nodiscard]] status_t read_exactly(int fd, void* buffer, size_t size, bigtime_t deadline);
[[nodiscard]] bool write_all(int fd, const void* data, size_t size);

// The listening end. Listen binds the path (a stale socket of a host that
// ended is replaced; B_NAME_IN_USE when a live host answers there). Accept
// waits for the next request of a peer of our own user (others are
// refused and dropped at once); it returns -1 once Close was called.
//
// Peers are read side by side: the first to complete its request line is
// answered first, however many others are connected and silent. A peer has
// kHostPeerTimeout from its connection to send its line, then it is cut;
// at most kMaxHostPeers wait at a time (the one waiting longest makes room
// for a new one).
//
// Threads: Accept and Reply on one thread; Close from any.
constexpr bigtime_t kHostPeerTimeout = 2000000;
constexpr size_t kMaxHostPeers = 64;

class HostListener
{
public:
    HostListener() = default;
    ~HostListener();
    HostListener(const HostListener&) = delete;
    HostListener& operator=(const HostListener&) = delete;

    [[nodiscard]] status_t Listen(const std::string& path);
    // A connection with its request line read; the reply goes through
    // Reply, which also closes it.
    int Accept(std::string* request);
    static void Reply(int connection, const std::string& reply);
    // Wakes a waiting Accept and removes the socket file; idempotent.
    void Close();

private:
    // A connection whose request line is on its way.
    struct Peer {
        int fd;
        std::string line;
        bigtime_t deadline;
    };
    enum class Progress { Waiting, Complete, Dropped };

    void _AcceptPending();
    Progress _ReadFrom(Peer* peer);
    void _DropPeers();

    int fSocket = -1;
    int fWake[2] = {-1, -1}; // Close writes to [1] to wake Accept
    std::string fPath;       // set by Listen before Accept runs
    std::atomic<bool> fClosed{false};
    std::vector<Peer> fPeers; // Accept's thread only, oldest first
    bool fBackOff = false;    // out of descriptors: pause accepting
};

} // namespace deskbar
