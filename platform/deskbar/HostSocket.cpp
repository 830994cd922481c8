// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/HostSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "kernel/OS.h"
#include "support/Errors.h"

namespace deskbar
{

namespace
{

// Carries one-line requests and replies between processes of one user over Unix stream sockets,
// and a start status over an inherited descriptor. A client's host_request connects, checks the
// peer's user, writes a line and reads one back. On the other end, Listen binds the path and
// Accept polls the wake pipe, the socket and the waiting peers together until one line is
// complete; its caller then passes the descriptor to Reply. Close leaves the descriptors open and
// only signals through an atomic flag and the pipe, so Accept must have returned before the
// destructor closes them.
constexpr size_t kMaxLine = 256;
// Accepting pauses this long when the process is out of descriptors.
constexpr int kBackOffMs = 100;
// A reply is one short line: a peer that does not take it is dropped.
constexpr int kReplyTimeoutSeconds = 2;

status_t private_directory(std::string* dir)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls through to the directory in /tmp.
    if (runtime != nullptr && runtime[0] == '/') {
        *dir = runtime;
        return B_OK;
    }
    *dir = "/tmp/nimbolo-" + std::to_string(getuid());
    // An existing directory is expected from the second host on; the checks below decide whether
    // it may be used.
    if (mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST)
        return B_NOT_ALLOWED;
    // Someone else's directory (or a link to one) in /tmp is not ours to use.
    struct stat st;
    // lstat does not follow a link, so a link fails S_ISDIR. Any group or other bit refuses the
    // directory: 0750 & 077 leaves 050, 0700 leaves 0.
    if (lstat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return B_NOT_ALLOWED;
    return B_OK;
}

// The kernel supplies these credentials, not the peer. A failed lookup counts as another user.
bool same_user(int fd)
{
    struct ucred peer;
    socklen_t length = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer) &&
           peer.uid == getuid();
}

bool make_address(const std::string& path, sockaddr_un* address)
{
    memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // Keeps one zeroed byte after the path as its terminator.
    if (path.size() >= sizeof(address->sun_path))
        return false;
    memcpy(address->sun_path, path.data(), path.size());
    return true;
}

// Reads up to the line break, within the deadline; false on a cut, long or
// late line.
bool read_line(int fd, std::string* line, bigtime_t timeout)
{
    line->clear();
    // Fixed once, so a peer sending byte by byte cannot stretch the wait.
    bigtime_t deadline = system_time() + timeout;
    for (;;) {
        bigtime_t left = deadline - system_time();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        // Rounds up to whole milliseconds: 1 microsecond left gives 1, where rounding down would
        // give 0 and make the loop spin until the deadline.
        int ready = poll(&p, 1, int((left + 999) / 1000));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[64];
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (ssize_t i = 0; i < n; i++) {
            // Whatever follows the break in this chunk is discarded, as a connection carries a
            // single reply.
            if (buffer[i] == '\n')
                return true;
            if (line->size() >= kMaxLine)
                return false;
            line->push_back(buffer[i]);
        }
    }
}

} // namespace

bool write_all(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. On a socket
        // with a send time-out, expiry also returns -1 and ends the loop with false.
        ssize_t n = send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        // send works on sockets only; this lets the same loop serve a pipe.
        if (n < 0 && errno == ENOTSOCK)
            n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

status_t read_exactly(int fd, void* buffer, size_t size, bigtime_t deadline)
{
    char* bytes = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < size) {
        bigtime_t left = deadline - system_time();
        if (left <= 0)
            return B_TIMED_OUT;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, int((left + 999) / 1000));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return B_TIMED_OUT;
        // A failed poll becomes -1 here, so it shares the error return below with a failed read
        // and with the end of the data (0).
        ssize_t n = ready < 0 ? -1 : read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return B_ERROR;
        got += size_t(n);
    }
    return B_OK;
}

int host_report_fd(int argc, char** argv)
{
    if (argc < 3 || argv == nullptr || argv[2] == nullptr)
        return -1;
    char* end = nullptr;
    errno = 0;
    long fd = strtol(argv[2], &end, 10);
    // Refuses text without digits, trailing characters ("7x"), the standard streams 0 to 2, and
    // numbers that are not open here, which F_GETFD detects.
    if (errno != 0 || end == argv[2] || *end != '\0' || fd <= STDERR_FILENO || fd >= 65536 ||
        fcntl(int(fd), F_GETFD) < 0)
        return -1;
    // A program the host starts must not inherit this end: while it held a copy, the reader would
    // not see the data end when the host dies.
    fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return int(fd);
}

void write_host_status(int fd, status_t status)
{
    if (fd < 0)
        return;
    // Sent as raw bytes in native order, matching the int32 that read_host_status fills.
    int32 value = status;
    (void)write_all(fd, &value, sizeof(value));
    close(fd);
}

status_t read_host_status(int fd, bigtime_t timeout)
{
    int32 status = B_ERROR;
    status_t read = read_exactly(fd, &status, sizeof(status), system_time() + timeout);
    return read == B_OK ? status : read;
}

status_t host_socket_path(const char* role, const char* name, std::string* path)
{
    if (name == nullptr || name[0] == '\0')
        return B_BAD_VALUE;
    for (const char* c = name; *c != '\0'; c++) {
        bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                     (*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '_';
        // With '/' outside the set, the name cannot lead out of the directory: "a.b" passes, ".a"
        // and "a/b" do not.
        if (!plain || (c == name && *c == '.'))
            return B_BAD_VALUE;
    }
    std::string dir;
    if (status_t status = private_directory(&dir); status != B_OK)
        return status;
    std::string full = dir + "/nimbolo-" + role + "-" + name;
    // The same limit as in make_address, so a path returned here fits an address.
    if (full.size() >= sizeof(sockaddr_un::sun_path))
        return B_NAME_TOO_LONG;
    *path = full;
    return B_OK;
}

status_t host_request(const std::string& path, const std::string& request, std::string* reply,
                      bigtime_t timeout)
{
    sockaddr_un address;
    if (!make_address(path, &address))
        return B_NAME_TOO_LONG;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return B_IO_ERROR;
    // A host whose queue of connections is full keeps connect(2) waiting;
    // the send time-out bounds that wait as well.
    timeval limit{time_t(timeout / 1000000), suseconds_t(timeout % 1000000)};
    (void)setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    status_t status = B_OK;
    // A missing file and a socket nobody listens on both mean no host. EAGAIN is the send time-out
    // running out while the queue is full. The user check comes before the request is written, so
    // another user's host does not get to read it.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        status = errno == ENOENT || errno == ECONNREFUSED ? B_ENTRY_NOT_FOUND
                 : errno == EAGAIN                        ? B_TIMED_OUT
                                                          : B_IO_ERROR;
    else if (!same_user(fd))
        status = B_NOT_ALLOWED;
    else if (std::string line = request + "\n"; !write_all(fd, line.data(), line.size()))
        status = B_IO_ERROR;
    else if (!read_line(fd, reply, timeout))
        status = B_TIMED_OUT;
    close(fd);
    return status;
}

HostListener::~HostListener()
{
    Close();
    _DropPeers();
    for (int fd : {fSocket, fWake[0], fWake[1]}) {
        if (fd >= 0)
            close(fd);
    }
}

status_t HostListener::Listen(const std::string& path)
{
    sockaddr_un address;
    if (!make_address(path, &address))
        return B_NAME_TOO_LONG;
    std::string ignored;
    // Only the fact of an answer counts, not its text. A time-out also counts as a live host, so a
    // busy one does not lose its socket file to the unlink below.
    status_t alive = host_request(path, "ping", &ignored, 1000000);
    if (alive == B_OK || alive == B_TIMED_OUT)
        return B_NAME_IN_USE;
    if (alive == B_NOT_ALLOWED)
        return B_NOT_ALLOWED;
    // Made once and kept if a later step fails, so a repeated Listen reuses it.
    if (fWake[0] < 0 && pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0)
        return B_IO_ERROR;
    unlink(path.c_str()); // a socket left by a host that ended
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return B_IO_ERROR;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // Saved first, because close may change errno.
        int error = errno;
        close(fd);
        return error == EADDRINUSE ? B_NAME_IN_USE : B_IO_ERROR;
    }
    // The mode is set before listen: until then connections are refused, so none gets in under the
    // mode bind left.
    if (chmod(path.c_str(), 0600) != 0 || listen(fd, int(kMaxHostPeers)) != 0) {
        close(fd);
        unlink(path.c_str());
        return B_IO_ERROR;
    }
    // Set last, since Accept and Close take a negative fSocket as not listening.
    fSocket = fd;
    fPath = path;
    return B_OK;
}

void HostListener::_DropPeers()
{
    for (const Peer& peer : fPeers)
        close(peer.fd);
    fPeers.clear();
}

void HostListener::_AcceptPending()
{
    for (;;) {
        int fd = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // The connection went away before it was accepted; others may still be queued.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE) {
                // The peer waiting longest makes room; with none to drop,
                // the next round waits a little before it tries again.
                if (fPeers.empty()) {
                    // Makes Accept leave the socket out of its next poll; the pending connection
                    // would otherwise end that poll at once, over and over.
                    fBackOff = true;
                    return;
                }
                close(fPeers.front().fd);
                fPeers.erase(fPeers.begin());
                continue;
            }
            return; // EAGAIN: none left
        }
        // Checked before room is made, so another user's connection cannot push out a waiting
        // peer.
        if (!same_user(fd)) {
            close(fd);
            continue;
        }
        if (fPeers.size() >= kMaxHostPeers) {
            close(fPeers.front().fd);
            fPeers.erase(fPeers.begin());
        }
        // Its time runs from now: the poll before may have waited long.
        fPeers.push_back(Peer{fd, std::string(), system_time() + kHostPeerTimeout});
    }
}

HostListener::Progress HostListener::_ReadFrom(Peer* peer)
{
    // Reads until the socket is empty; a partial line stays in the peer between calls, so "pi" and
    // later "ng" with its break give "ping".
    for (;;) {
        char buffer[64];
        ssize_t n = recv(peer->fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Progress::Waiting;
        if (n <= 0)
            return Progress::Dropped; // gone before its line was complete
        for (ssize_t i = 0; i < n; i++) {
            if (buffer[i] == '\n')
                return Progress::Complete;
            // 256 bytes and then the break are accepted; a 257th byte drops the peer.
            if (peer->line.size() >= kMaxLine)
                return Progress::Dropped;
            peer->line.push_back(buffer[i]);
        }
    }
}

int HostListener::Accept(std::string* request)
{
    std::vector<pollfd> polled;
    for (;;) {
        if (fSocket < 0 || fClosed.load()) {
            _DropPeers();
            return -1;
        }
        // One reading serves both the expiry and the time left, so each peer kept has at least 1
        // ms to poll for.
        bigtime_t now = system_time();
        std::erase_if(fPeers, [now](const Peer& peer) {
            if (peer.deadline > now)
                return false;
            close(peer.fd);
            return true;
        });

        polled.clear();
        // Slot 0 is the wake pipe, slot 1 the socket, and slot i + 2 belongs to peer i; fPeers
        // must keep its order until the loop below.
        polled.push_back(pollfd{fWake[0], POLLIN, 0});
        // poll skips a negative descriptor and reports no events for it, so the slots keep their
        // places during a pause.
        polled.push_back(pollfd{fBackOff ? -1 : fSocket, POLLIN, 0});
        int timeout = fBackOff ? kBackOffMs : -1;
        fBackOff = false;
        for (const Peer& peer : fPeers) {
            polled.push_back(pollfd{peer.fd, POLLIN, 0});
            int left = int((peer.deadline - now + 999) / 1000);
            // The nearest limit wins: a 100 ms pause and a peer with 40 ms left give 40.
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        int ready = poll(polled.data(), polled.size(), timeout);
        if (ready < 0 && errno != EINTR)
            return -1;
        // After a time-out or a signal the top of the loop cuts the peers that expired.
        if (ready <= 0)
            continue;
        if (polled[0].revents != 0)
            continue; // woken by Close: seen at the top

        // The peers first: those just accepted are read in the next round.
        for (size_t i = 0, peer = 0; i + 2 < polled.size(); i++) {
            // i walks the poll slots and peer the shrinking list. If the first of three peers is
            // dropped, i becomes 1 while peer stays 0, which is now the second one.
            if (polled[i + 2].revents == 0) {
                peer++;
                continue;
            }
            Progress progress = _ReadFrom(&fPeers[peer]);
            if (progress == Progress::Waiting) {
                peer++;
                continue;
            }
            int fd = fPeers[peer].fd;
            std::string line = std::move(fPeers[peer].line);
            fPeers.erase(fPeers.begin() + long(peer));
            if (progress == Progress::Dropped) {
                close(fd);
                continue;
            }
            // The reply goes out in one blocking write that cannot hang.
            int flags = fcntl(fd, F_GETFL);
            timeval limit{kReplyTimeoutSeconds, 0};
            if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) != 0) {
                close(fd);
                continue;
            }
            *request = std::move(line);
            // The descriptor has left fPeers and belongs to the caller until Reply closes it.
            // Other ready peers are reported again by the next call's poll.
            return fd;
        }
        // Comes last because accepting adds and removes peers, which would break the match with
        // the slots.
        if (polled[1].revents != 0)
            _AcceptPending();
    }
}

void HostListener::Reply(int connection, const std::string& reply)
{
    std::string line = reply + "\n";
    (void)write_all(connection, line.data(), line.size());
    close(connection);
}

void HostListener::Close()
{
    // The exchange lets just one caller go on, and sets the flag before the wake byte is written,
    // so the woken Accept sees it.
    if (fSocket < 0 || fClosed.exchange(true))
        return;
    unlink(fPath.c_str());
    // Nothing reads this byte, so the pipe stays readable and a poll entered later returns too.
    char wake = 1;
    (void)!write(fWake[1], &wake, 1);
}

} // namespace deskbar
