// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli fetch URL [--proxy HOST:PORT] [--head] [--compressed] [--max-time SECONDS]
//
// Reads a resource through HTTP_Io (http or https, directly, through the
// proxy given or the environment's) and writes its body to stdout; with
// --head, sends a HEAD request and prints the status line and the header
// lines to stderr instead. With --compressed it asks for gzip or deflate,
// as curl does, and writes the body inflated. The whole fetch must be done within --max-time
// seconds (60 unless given; 0 for no limit), as a weather page must, so
// that a server sending a byte now and then cannot keep it for ever. Exits
// 0 on a 2xx reply, 1 with one line on stderr saying what failed.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "commands.h"
#include "http/HTTP_Io.h"
#include "kernel/OS.h"
#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "options.h"
#include "output.h"

namespace
{

const char* const kUsage =
    N_("usage: nimbolo-cli fetch URL [--proxy HOST:PORT] [--head] [--compressed] "
       "[--max-time SECONDS]");
constexpr long kDefaultMaxSeconds = 60;
constexpr size_t kReadSize = 64 * 1024;

int fail(const char* format, const char* detail)
{
    put_command_message("fetch", format_text(format, detail));
    return 1;
}

// HOST:PORT with a port of 1 to 65535.
bool parse_proxy(const char* text, std::string* host, uint16* port)
{
    const char* colon = strrchr(text, ':');
    if (colon == nullptr || colon == text || colon[1] == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long value = strtoul(colon + 1, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || value > 65535 || colon[1] == '-' ||
        colon[1] == '+')
        return false;
    host->assign(text, size_t(colon - text));
    *port = uint16(value);
    return true;
}

// The stream's own account of its last failure, on one line. It may hold
// the server's words (a reason phrase, a host it redirected to): escaped.
int fail_fetch(const HTTP_Io& stream, const char* url)
{
    char line[640];
    if (!stream.LastError().Failed())
        return fail(_("reading %s failed"), url);
    std::string shown = terminal_text(describe_http_error(stream.LastError(), line, sizeof(line)),
                                      TerminalLines::Escape);
    return fail("%s", shown.c_str());
}

// The server's lines, escaped for the terminal. The reader refuses a CR or
// LF inside a line, so keeping line breaks only keeps the tabs a header may
// hold; a plain line is written byte for byte.
int print_head(HTTP_Io& stream, const char* url)
{
    char line[4096];
    if (stream.GetStatusLine(line, sizeof(line)) != B_OK)
        return fail_fetch(stream, url);
    put_text(stderr, line, TerminalLines::Keep);
    fputc('\n', stderr);
    for (int32 i = 0; i < stream.CountHeaders(); i++) {
        put_text(stderr, stream.HeaderAt(i), TerminalLines::Keep);
        fputc('\n', stderr);
    }
    return 0;
}

int copy_body(HTTP_Io& stream, const char* url)
{
    std::unique_ptr<char[]> buffer(new char[kReadSize]);
    for (;;) {
        ssize_t n = stream.Read(buffer.get(), kReadSize);
        if (n == 0)
            break;
        if (n < 0)
            return fail_fetch(stream, url);
        if (fwrite(buffer.get(), 1, size_t(n), stdout) != size_t(n))
            return fail(_("writing the body failed: %s"), strerror(errno));
    }
    if (fflush(stdout) != 0)
        return fail(_("writing the body failed: %s"), strerror(errno));
    return 0;
}

} // namespace

int cli_fetch(int argc, char** argv)
{
    const char* url = nullptr;
    const char* proxy = nullptr;
    bool head = false;
    bool compressed = false;
    long maxSeconds = kDefaultMaxSeconds;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--head") == 0) {
            head = true;
        } else if (strcmp(argv[i], "--compressed") == 0) {
            compressed = true;
        } else if (strcmp(argv[i], "--max-time") == 0) {
            const char* text = nullptr;
            if (!option_value("fetch", argc, argv, &i, &text))
                return 2;
            char* end = nullptr;
            errno = 0;
            maxSeconds = strtol(text, &end, 10);
            if (errno != 0 || *end != '\0' || end == text || maxSeconds < 0 || maxSeconds > 86400)
                return fail(_("bad time \"%s\" (seconds from 0 to 86400 expected)"), text);
        } else if (strcmp(argv[i], "--proxy") == 0) {
            if (!option_value("fetch", argc, argv, &i, &proxy))
                return 2;
        } else if (argv[i][0] != '-' && url == nullptr) {
            url = argv[i];
        } else {
            fprintf(stderr, "%s\n", _(kUsage));
            return 2;
        }
    }
    if (url == nullptr) {
        fprintf(stderr, "%s\n", _(kUsage));
        return 2;
    }

    HTTP_Io stream;
    stream.SetAcceptCompressed(compressed);
    if (maxSeconds > 0)
        stream.SetDeadline(system_time() + bigtime_t(maxSeconds) * 1000000);
    if (proxy != nullptr) {
        std::string host;
        uint16 port = 0;
        if (!parse_proxy(proxy, &host, &port))
            return fail(_("bad proxy \"%s\" (HOST:PORT expected)"), proxy);
        stream.UseProxy(host.c_str(), port);
    }
    // --head checks existence, which is exactly one HEAD exchange.
    if (stream.SetTo(url, 0, head) != B_OK)
        return fail_fetch(stream, url);
    return head ? print_head(stream, url) : copy_body(stream, url);
}
