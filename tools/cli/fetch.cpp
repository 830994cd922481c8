// nimbolo-cli fetch URL [--proxy HOST:PORT] [--head]
//
// Reads a resource through HTTP_Io and writes its body to stdout; with
// --head, sends a HEAD request and prints the status line and the header
// lines to stderr instead.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "commands.h"
#include "http/HTTP_Io.h"

namespace
{

const char* const kUsage = "usage: nimbolo-cli fetch URL [--proxy HOST:PORT] [--head]";
constexpr size_t kReadSize = 64 * 1024;

int fail(const char* format, const char* detail)
{
    fprintf(stderr, "nimbolo-cli fetch: ");
    fprintf(stderr, format, detail);
    fputc('\n', stderr);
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

const char* describe(status_t status)
{
    switch (status) {
    case B_BAD_VALUE:
        return "not an http URL with a host";
    case B_ENTRY_NOT_FOUND:
        return "no answer from the server";
    case B_PERMISSION_DENIED:
        return "the stream cannot be opened for writing";
    default:
        return "the stream could not be set";
    }
}

int print_head(HTTP_Io& stream, const char* url)
{
    char line[4096];
    if (stream.GetStatusLine(line, sizeof(line)) != B_OK)
        return fail("no answer from %s", url);
    fprintf(stderr, "%s\n", line);
    for (int32 i = 0; i < stream.CountHeaders(); i++)
        fprintf(stderr, "%s\n", stream.HeaderAt(i));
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
            return fail("reading %s failed", url);
        if (fwrite(buffer.get(), 1, size_t(n), stdout) != size_t(n))
            return fail("writing the body failed: %s", strerror(errno));
    }
    if (fflush(stdout) != 0)
        return fail("writing the body failed: %s", strerror(errno));
    return 0;
}

} // namespace

int cli_fetch(int argc, char** argv)
{
    const char* url = nullptr;
    const char* proxy = nullptr;
    bool head = false;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--head") == 0) {
            head = true;
        } else if (strcmp(argv[i], "--proxy") == 0 && i + 1 < argc) {
            proxy = argv[++i];
        } else if (argv[i][0] != '-' && url == nullptr) {
            url = argv[i];
        } else {
            fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
    }
    if (url == nullptr) {
        fprintf(stderr, "%s\n", kUsage);
        return 2;
    }

    HTTP_Io stream;
    if (proxy != nullptr) {
        std::string host;
        uint16 port = 0;
        if (!parse_proxy(proxy, &host, &port))
            return fail("bad proxy \"%s\" (HOST:PORT expected)", proxy);
        stream.UseProxy(host.c_str(), port);
    }
    // --head checks existence, which is exactly one HEAD exchange.
    status_t status = stream.SetTo(url, 0, head);
    if (status != B_OK) {
        fprintf(stderr, "nimbolo-cli fetch: cannot open %s: %s\n", url, describe(status));
        return 1;
    }
    return head ? print_head(stream, url) : copy_body(stream, url);
}
