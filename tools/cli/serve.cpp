// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli serve [--port N] [--root DIR] [--bind 127.0.0.1]
//
// A small HTTP server on the library's message classes: it serves the files
// below DIR and the sample weather services (see serve_connection.h), many
// connections at once from one event loop (serve_loop.h), and ends cleanly
// on SIGINT or SIGTERM.

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "http/Socket_IO.h"
#include "locale/Translate.h"
#include "options.h"
#include "serve_loop.h"

namespace
{

// Kept untranslated here, since a constant is set up before any language is chosen; the lookup by
// _() happens where the text is printed.
const char* const kUsage =
    N_("usage: nimbolo-cli serve [--port N] [--root DIR] [--bind 127.0.0.1]");
constexpr int32 kBacklog = 128;

// Takes a whole decimal number from 0 to 65535; on false, *port keeps its earlier value.
bool parse_port(const char* text, uint16* port)
{
    char* end = nullptr;
    // strtoul leaves errno alone on success, so an old error would otherwise refuse a good port.
    errno = 0;
    unsigned long value = strtoul(text, &end, 10);
    // "" leaves end at text, "80x" stops at the x, and "70000" is above the range: each is
    // refused.
    if (errno != 0 || end == text || *end != '\0' || value > 65535 || text[0] == '-')
        return false;
    *port = uint16(value);
    return true;
}

} // namespace

int cli_serve(int argc, char** argv)
{
    uint16 port = 8080;
    const char* root = ".";
    const char* bindAddress = "127.0.0.1";
    // Starts at 0: argv holds the options alone, and a program or command name in it would end in
    // the usage text.
    for (int i = 0; i < argc; i++) {
        const char* portText = nullptr;
        if (strcmp(argv[i], "--port") == 0) {
            if (!option_value("serve", argc, argv, &i, &portText))
                return 2;
            if (!parse_port(portText, &port)) {
                fprintf(stderr,
                        _("nimbolo-cli serve: bad port \"%s\" (0 to 65535; 0 for any free one)\n"),
                        portText);
                return 2;
            }
        } else if (strcmp(argv[i], "--root") == 0) {
            if (!option_value("serve", argc, argv, &i, &root))
                return 2;
        } else if (strcmp(argv[i], "--bind") == 0) {
            if (!option_value("serve", argc, argv, &i, &bindAddress))
                return 2;
        } else {
            fprintf(stderr, "%s\n", _(kUsage));
            return 2;
        }
    }

    in_addr address;
    // Takes dotted numbers only, so "localhost" is refused. The result is already in network byte
    // order.
    if (inet_pton(AF_INET, bindAddress, &address) != 1) {
        fprintf(stderr, _("nimbolo-cli serve: bad IPv4 address \"%s\"\n"), bindAddress);
        return 2;
    }
    char realRoot[PATH_MAX];
    struct stat info;
    // The resolved root matters later: is_below compares it as a prefix with other realpath
    // results, and a root spelled through a link or as "." would match none of them.
    if (realpath(root, realRoot) == nullptr || stat(realRoot, &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        fprintf(stderr, _("nimbolo-cli serve: \"%s\" is not a folder\n"), root);
        return 1;
    }
    ServeConfig config{realRoot};
    config.rootFd = open(realRoot, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // With "/" kept, is_below would want a slash at index 1 of "/etc/x" and refuse it; with an
    // empty root it looks at index 0 and accepts.
    if (config.root == "/")
        config.root.clear(); // so that "root + /path" stays a plain path

    // The signals arrive through a descriptor, in the event loop.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking has to come before the loop runs: an unblocked SIGINT would take its default action
    // and kill the process instead of waiting in the descriptor.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    if (signals < 0) {
        fprintf(stderr, _("nimbolo-cli serve: cannot take the stop signals: %s\n"),
                strerror(errno));
        return 1;
    }
    TCP_Listener listener(port, kBacklog, int32(address.s_addr));
    status_t status = listener.InitCheck();
    // With --port 0 the system picks the port, so the number to announce must be asked of the
    // socket.
    uint16 boundPort = status == B_OK ? listener.GetLocalPort() : 0;
    if (status == B_OK && boundPort == 0)
        status = B_ERROR;
    if (status != B_OK) {
        fprintf(stderr, _("nimbolo-cli serve: cannot listen on %s:%u: %s\n"), bindAddress,
                unsigned(port), strerror_status(status));
        return 1;
    }
    // Scripts wait for this line: it stays the same in every language.
    printf("nimbolo-cli serve: listening on http://%s:%u/ (root %s)\n", bindAddress,
           unsigned(boundPort), realRoot);
    // Output to a pipe is buffered in full; without the flush a waiting script would not see the
    // line while the server runs.
    fflush(stdout);

    bool clean = false;
    {
        // The inner block destroys the loop before the listener and the signal descriptor it was
        // given are closed.
        ServeLoop loop(config, listener.GetSocket(), signals);
        clean = loop.Run();
    }
    listener.Close();
    close(signals);
    if (config.rootFd >= 0)
        close(config.rootFd);
    printf("nimbolo-cli serve: stopped\n");
    fflush(stdout);
    if (!clean) {
        fprintf(stderr, _("nimbolo-cli serve: the event loop failed: %s\n"), strerror(errno));
        return 1;
    }
    return 0;
}
