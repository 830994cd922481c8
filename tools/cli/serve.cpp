// nimbolo-cli serve [--port N] [--root DIR] [--bind 127.0.0.1]
//
// A small HTTP server built from the library's server side: it serves the
// files below DIR and the sample METAR and forecast services (see
// serve_connection.h), several connections at once, each on a thread of its
// own, and ends cleanly on SIGINT or SIGTERM.

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "commands.h"
#include "http/Socket_IO.h"
#include "serve_connection.h"

namespace
{

const char* const kUsage = "usage: nimbolo-cli serve [--port N] [--root DIR] [--bind 127.0.0.1]";
constexpr int32 kBacklog = 128;
constexpr int kMaxConnections = 512;
// From this many connections on, idle kept-alive ones are closed.
constexpr int kCloseIdleFrom = kMaxConnections * 7 / 8;
// How long a stop waits for the connections still being answered.
constexpr auto kStopGrace = std::chrono::seconds(5);

// The connections in progress, so that a stop can wake and await them and
// a full server can make room for a new one.
struct Connections {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<int, std::shared_ptr<ConnectionPhase>> sockets;
    std::atomic<bool> stopping{false};

    // Registers the connection; null when the server is full of connections
    // that are all being answered.
    std::shared_ptr<ConnectionPhase> Add(int fd)
    {
        std::lock_guard lock(mutex);
        if (int(sockets.size()) >= kCloseIdleFrom)
            CloseIdle();
        if (int(sockets.size()) >= kMaxConnections && !CloseLongestWaiting())
            return nullptr;
        auto phase = std::make_shared<ConnectionPhase>();
        phase->Set(ConnectionPhase::Head);
        sockets[fd] = phase;
        return phase;
    }
    void Remove(int fd)
    {
        std::lock_guard lock(mutex);
        sockets.erase(fd);
        ended.notify_all();
    }
    // Wakes every connection blocked in a read or write and waits for them
    // to end, a bounded time.
    bool StopAll()
    {
        std::unique_lock lock(mutex);
        stopping = true;
        for (const auto& [fd, phase] : sockets)
            shutdown(fd, SHUT_RDWR);
        return ended.wait_for(lock, kStopGrace, [&] { return sockets.empty(); });
    }

private:
    // Kept-alive connections waiting for a next request that may never
    // come go first when room runs short. Their threads end on their own;
    // until they have, they still count.
    void CloseIdle()
    {
        for (auto& [fd, phase] : sockets) {
            if (phase->phase.load() == ConnectionPhase::Idle &&
                phase->phase.exchange(ConnectionPhase::Answering) == ConnectionPhase::Idle)
                shutdown(fd, SHUT_RDWR);
        }
    }
    // With no idle connection left, the one that has waited longest for its
    // head (the slowest sender) makes room; false when all are answering.
    bool CloseLongestWaiting()
    {
        int oldest = -1;
        bigtime_t since = 0;
        for (const auto& [fd, phase] : sockets) {
            if (phase->phase.load() != ConnectionPhase::Head)
                continue;
            if (oldest < 0 || phase->since.load() < since) {
                oldest = fd;
                since = phase->since.load();
            }
        }
        if (oldest < 0)
            return false;
        // Marked so that it is not chosen again while its thread ends.
        sockets[oldest]->phase.store(ConnectionPhase::Answering);
        shutdown(oldest, SHUT_RDWR);
        return true;
    }
};

bool parse_port(const char* text, uint16* port)
{
    char* end = nullptr;
    errno = 0;
    unsigned long value = strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value > 65535 || text[0] == '-')
        return false;
    *port = uint16(value);
    return true;
}

void run_connection(int fd, const ServeConfig* config, Connections* connections,
                    std::shared_ptr<ConnectionPhase> phase)
{
    {
        TCP_IO connection(fd);
        connection.SetCOD(false);
        serve_connection(&connection, *config, connections->stopping, phase.get());
    }
    // Unregistered before it is closed, so that a stop never shuts down a
    // descriptor number that has been handed out again.
    connections->Remove(fd);
    close(fd);
}

} // namespace

int cli_serve(int argc, char** argv)
{
    uint16 port = 8080;
    const char* root = ".";
    const char* bindAddress = "127.0.0.1";
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            if (!parse_port(argv[++i], &port)) {
                fprintf(stderr, "nimbolo-cli serve: bad port \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (strcmp(argv[i], "--bind") == 0 && i + 1 < argc) {
            bindAddress = argv[++i];
        } else {
            fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
    }

    in_addr address;
    if (inet_pton(AF_INET, bindAddress, &address) != 1) {
        fprintf(stderr, "nimbolo-cli serve: bad IPv4 address \"%s\"\n", bindAddress);
        return 2;
    }
    char realRoot[PATH_MAX];
    struct stat info;
    if (realpath(root, realRoot) == nullptr || stat(realRoot, &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        fprintf(stderr, "nimbolo-cli serve: \"%s\" is not a folder\n", root);
        return 1;
    }
    // Leaked on purpose: connection threads still ending after a stop that
    // timed out may use it until the process exits.
    auto* config = new ServeConfig{realRoot};
    config->rootFd = open(realRoot, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (config->root == "/")
        config->root.clear(); // so that "root + /path" stays a plain path

    // The signals arrive through a descriptor, in the accept loop; every
    // thread started from here on inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Files go out by sendfile, which has no MSG_NOSIGNAL: a client that
    // leaves mid-file must end that connection, not the server.
    signal(SIGPIPE, SIG_IGN);
    int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    TCP_Listener listener(port, kBacklog, int32(address.s_addr));
    uint16 boundPort = listener.GetLocalPort();
    if (signals < 0 || listener.GetSocket() < 0 || boundPort == 0) {
        fprintf(stderr, "nimbolo-cli serve: cannot listen on %s:%u: %s\n", bindAddress,
                unsigned(port), strerror(errno));
        return 1;
    }
    printf("nimbolo-cli serve: listening on http://%s:%u/ (root %s)\n", bindAddress,
           unsigned(boundPort), realRoot);
    fflush(stdout);

    auto* connections = new Connections;
    for (;;) {
        pollfd entries[2] = {{listener.GetSocket(), POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (entries[1].revents != 0)
            break;
        if ((entries[0].revents & POLLIN) == 0)
            continue;
        int fd = listener.Accept();
        if (fd < 0) {
            // Out of descriptors or a connection that went away at once:
            // give the others a moment instead of spinning.
            if (fd != status_from_errno(ECONNABORTED))
                usleep(10000);
            continue;
        }
        std::shared_ptr<ConnectionPhase> phase = connections->Add(fd);
        if (phase == nullptr) {
            TCP_IO refused(fd);
            refused.SetCOD(true);
            refuse_connection(&refused);
            continue;
        }
        std::thread(run_connection, fd, config, connections, std::move(phase)).detach();
    }

    listener.Close();
    bool clean = connections->StopAll();
    close(signals);
    printf("nimbolo-cli serve: stopped\n");
    fflush(stdout);
    if (!clean) {
        fprintf(stderr, "nimbolo-cli serve: some connections did not end in time\n");
        return 1;
    }
    delete connections;
    delete config;
    return 0;
}
