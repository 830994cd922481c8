// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP_Io's exchanges: the connection (kept, fresh, tunnelled, secure),
// the request and its reply's head, redirects and the HEAD of a check.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <strings.h>

#include "http/BodyInflater.h"
#include "http/ConnectionPool.h"
#include "http/HTTP_Io.h"
#include "http/HTTP_IoPrivate.h"
#include "http/TLS_IO.h"
#include "kernel/OS.h"
#include "locale/Translate.h"

#ifndef NIMBOLO_VERSION
#define NIMBOLO_VERSION "0"
#endif

using namespace http_io;

namespace
{

const char* const kTransferEncoding = "Transfer-Encoding";
const char* const kUserAgent = "Nimbolo/" NIMBOLO_VERSION " Netloom";

// A Content-Length the stream can count down: a plain decimal from 0 to
// INT32_MAX. Anything else is treated as no length at all, so that a peer
// cannot make a read run past the caller's buffer with a negative count.
bool parse_length(const char* text, int32* length)
{
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text || value < 0 || value > INT32_MAX)
        return false;
    *length = int32(value);
    return true;
}

bool is_redirect(int32 code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Replies that never carry a body, whatever their headers say.
bool has_no_body(const char* method, int32 code)
{
    return strcmp(method, "HEAD") == 0 || (code >= 100 && code < 200) || code == 204 || code == 304;
}

// "chunked" as the last transfer coding: only then does the chunked
// framing end the body; any other coding runs to the connection's end.
bool is_chunked(const char* codings)
{
    const char* last = strrchr(codings, ',');
    const char* at = last != nullptr ? last + 1 : codings;
    while (*at == ' ' || *at == '\t')
        at++;
    size_t length = strlen(at);
    while (length > 0 && (at[length - 1] == ' ' || at[length - 1] == '\t'))
        length--;
    return length == 7 && strncasecmp(at, "chunked", 7) == 0;
}

bool starts_with_scheme(const char* text)
{
    return strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0;
}

// Resolves a Location value against the URL of the request it answered.
// False when the result does not fit.
bool resolve_location(const char* base, const char* location, char* out, size_t size)
{
    if (starts_with_scheme(location))
        return snprintf(out, size, "%s", location) < int(size);
    const char* scheme = strstr(base, "://");
    if (scheme == nullptr)
        return false;
    if (location[0] == '/' && location[1] == '/')
        return snprintf(out, size, "%.*s:%s", int(scheme - base), base, location) < int(size);
    const char* authority = scheme + 3;
    const char* pathStart = authority + strcspn(authority, "/?#");
    if (location[0] == '/')
        return snprintf(out, size, "%.*s%s", int(pathStart - base), base, location) < int(size);
    if (location[0] == '?') {
        size_t pathLength = strcspn(pathStart, "?#");
        return snprintf(out, size, "%.*s%s", int(pathStart + pathLength - base), base, location) <
               int(size);
    }
    // A relative path replaces the last segment of the base's path.
    const char* pathEnd = pathStart + strcspn(pathStart, "?#");
    const char* lastSlash = pathEnd;
    while (lastSlash > pathStart && lastSlash[-1] != '/')
        lastSlash--;
    if (lastSlash == pathStart)
        return snprintf(out, size, "%.*s/%s", int(pathStart - base), base, location) < int(size);
    return snprintf(out, size, "%.*s%s", int(lastSlash - base), base, location) < int(size);
}

} // namespace

// Keeps the last failure of the stream it passes through, so that a head
// that could not be read can be told apart as a time-out, an interruption
// or the peer's end.
class WatchedIO : public BDataIO
{
public:
    explicit WatchedIO(BDataIO* stream)
        : fStream(stream)
    {
    }
    ssize_t Read(void* buffer, size_t size) override
    {
        ssize_t result = fStream->Read(buffer, size);
        if (result < 0)
            fStatus = status_t(result);
        else
            fBytesRead += size_t(result);
        return result;
    }
    ssize_t Write(const void* buffer, size_t size) override
    {
        ssize_t result = fStream->Write(buffer, size);
        if (result < 0)
            fStatus = status_t(result);
        return result;
    }
    status_t Status() const { return fStatus; }
    size_t BytesRead() const { return fBytesRead; }

private:
    BDataIO* fStream;
    status_t fStatus = B_OK;
    size_t fBytesRead = 0;
};

namespace
{

// Requests that may be sent again when their connection turned out dead.
bool is_idempotent(const char* method)
{
    return strcmp(method, "GET") == 0 || strcmp(method, "HEAD") == 0;
}

// What was wrong with a reply's head.
const char* head_error_words(HeadError error)
{
    switch (error) {
    case HeadError::StartLineTooLong:
    case HeadError::HeaderLineTooLong:
        return _("a header line longer than 4094 characters");
    case HeadError::HeadTooLarge:
        return _("a head larger than 1 MiB");
    case HeadError::BadLine:
        return _("a malformed header line");
    case HeadError::BadFraming:
        return _("conflicting or malformed length fields");
    case HeadError::None:
    case HeadError::Ended:
        break;
    }
    return _("a malformed head");
}

// The words for a transport failure that the kind alone does not tell.
const char* transport_detail(status_t status)
{
    if (status == B_OK)
        return _("the connection ended before the reply was complete");
    if (status > 0)
        return hstrerror(int(status));
    return strerror_status(status);
}

} // namespace

status_t HTTP_Io::FailTransport(status_t status, const char* host)
{
    HTTPFailure kind = status == B_OK ? HTTPFailure::Connection : http_failure_from_status(status);
    // These kinds say all there is to say.
    bool plain = kind == HTTPFailure::Refused || kind == HTTPFailure::Unreachable ||
                 kind == HTTPFailure::Interrupted || kind == HTTPFailure::TimedOut;
    set_http_error(&fError, kind, host, plain ? "" : transport_detail(status));
    return status == B_OK ? B_IO_ERROR : status;
}

status_t HTTP_Io::OpenTunnel()
{
    char authority[sizeof(uri->host) + 8];
    snprintf(authority, sizeof(authority), "%s:%u", uri->host, unsigned(port));
    HTTPRequest tunnel;
    tunnel.SetRequestLine("CONNECT", authority);
    tunnel.AddHeader(kHEAD_HOST, authority);
    tunnel.AddHeader(kHEAD_AGENT, kUserAgent);
    WatchedIO watched(connection);
    if (tunnel.SendMessage(&watched, false) < 0)
        return Fail(HTTPFailure::Proxy, fRoute.host, transport_detail(watched.Status()),
                    watched.Status() != B_OK ? watched.Status() : B_IO_ERROR);
    HTTPResponse reply;
    if (reply.ReceiveMessage(&watched) < 0) {
        if (watched.Status() == B_INTERRUPTED || watched.Status() == B_TIMED_OUT)
            return FailTransport(watched.Status(), fRoute.host);
        return Fail(HTTPFailure::Proxy, fRoute.host, _("no answer to the tunnel request"),
                    B_IO_ERROR);
    }
    if (!is_success(reply.GetStatusCode())) {
        char reason[128];
        reason_phrase(reply.GetStartLine(), reason, sizeof(reason));
        Fail(HTTPFailure::Proxy, fRoute.host, reason, B_NOT_ALLOWED);
        fError.statusCode = reply.GetStatusCode();
        return B_NOT_ALLOWED;
    }
    return B_OK;
}

status_t HTTP_Io::CheckConnection()
{
    if (initStatus != B_OK)
        return B_NO_INIT;
    if (connection != nullptr && (strcasecmp(uri->host, connectedHost) != 0 ||
                                  port != connectedPort || fSecure != fConnectedSecure))
        CloseConnection();
    if (connection != nullptr)
        return B_OK;

    fRoute = ProxyRoute();
    if (proxyHost[0] != '\0') {
        strxcpy(fRoute.host, proxyHost, sizeof(fRoute.host) - 1);
        fRoute.port = proxyPort;
    } else if (!environment_proxy(uri->scheme, uri->host, &fRoute)) {
        fRoute = ProxyRoute();
    }
    bool proxied = fRoute.host[0] != '\0';

    fConnectionReused = false;
    if (fPool != nullptr && !fFreshOnly) {
        PooledConnection kept;
        if (fPool->Take(PoolKey(), &kept)) {
            fTLS = std::move(kept.tls);
            connection = kept.socket.release();
            if (fConnectTimeout >= 0)
                connection->SetTimeouts(fConnectTimeout, fReceiveTimeout);
            connection->SetDeadline(fDeadline);
            strxcpy(connectedHost, uri->host, sizeof(connectedHost) - 1);
            connectedPort = port;
            fConnectedSecure = fSecure;
            fConnectionReused = true;
            return B_OK;
        }
    }

    connection = new TCP_IO();
    if (fConnectTimeout >= 0)
        connection->SetTimeouts(fConnectTimeout, fReceiveTimeout);
    if (fDeadline != 0 && fDeadline <= system_time()) {
        FailTransport(B_TIMED_OUT, uri->host);
        CloseConnection();
        return B_TIMED_OUT;
    }
    connection->SetDeadline(fDeadline);
    status_t status = proxied ? connection->Connect(fRoute.host, fRoute.port)
                              : connection->Connect(uri->host, port);
    strxcpy(connectedHost, uri->host, sizeof(connectedHost) - 1);
    connectedPort = port;
    fConnectedSecure = fSecure;
    if (status != 0) {
        if (proxied && status != B_INTERRUPTED && status != B_TIMED_OUT) {
            char detail[300];
            snprintf(detail, sizeof(detail), _("port %u: %s"), unsigned(fRoute.port),
                     transport_detail(status));
            Fail(HTTPFailure::Proxy, fRoute.host, detail, status);
        } else {
            FailTransport(status, proxied ? fRoute.host : uri->host);
        }
        CloseConnection();
        return status;
    }
    if (fSecure) {
        if (proxied)
            status = OpenTunnel();
        if (status == B_OK) {
            fTLS = std::make_unique<TLS_IO>(connection);
            status = fTLS->Handshake(uri->host, &fError, port);
        }
        if (status != B_OK) {
            CloseConnection();
            return status;
        }
    }
    if (fPool != nullptr)
        fPool->CountOpened();
    return B_OK;
}

std::string HTTP_Io::PoolKey() const
{
    return HTTPConnectionPool::Key(fSecure, uri->host, port, fRoute);
}

void HTTP_Io::UsePool(std::shared_ptr<HTTPConnectionPool> pool)
{
    fPool = std::move(pool);
}

void HTTP_Io::GiveBack()
{
    PooledConnection kept;
    kept.socket.reset(connection);
    kept.tls = std::move(fTLS);
    kept.route = fRoute;
    kept.socket->SetDeadline(0);
    connection = nullptr;
    ResetConnection();
    fPool->Give(PoolKey(), std::move(kept));
}

void HTTP_Io::ReleaseConnection()
{
    if (connection == nullptr)
        return;
    if (fPool != nullptr && IsPersistent())
        GiveBack();
    else
        CloseConnection();
}

status_t HTTP_Io::MakeRequest(const char* method, const char* range)
{
    if (exchangeCount != 0 || connection == nullptr) {
        CloseConnection();
        if (status_t status = CheckConnection(); status != B_OK)
            return status;
    }

    request->InitMessage();
    char target[4096];
    // A plain-http proxy is given the whole URL; through a tunnel, the
    // origin sees the request as if it were reached directly.
    if (fRoute.host[0] != '\0' && !fSecure)
        strxcpy(target, url, sizeof(target) - 1);
    else
        URI_to_string(uri, target, sizeof(target), false);
    request->SetRequestLine(method, target);
    if (range != nullptr)
        request->AddHeader(kHEAD_RANGE, range);
    request->AddHeader(kHEAD_HOST, uri->host);
    AddHeaders();
    // A range counts bytes of the resource as it is, so a request for the
    // rest of one asks for it uncompressed.
    if (fAcceptCompressed && range == nullptr)
        request->AddHeader(kHEAD_ACCEPT_ENCODING, "gzip, deflate");
    for (const auto& [name, value] : fExtraHeaders)
        request->AddHeader(name.c_str(), value.c_str());

    // The head must be complete within its limit, and within the caller's
    // deadline when that comes first.
    bigtime_t headDeadline = fHeadTimeLimit > 0 ? system_time() + fHeadTimeLimit : 0;
    if (fDeadline != 0 && (headDeadline == 0 || fDeadline < headDeadline))
        headDeadline = fDeadline;
    for (int32 attempt = 0;; attempt++) {
        WatchedIO watched(Stream());
        status_t status = SendAndReceive(watched, headDeadline);
        if (status == B_OK)
            break;
        // A kept connection may have been closed by the server while it was
        // idle: that shows as its end (or a reset) before the first byte of
        // the reply, and is worth one more try on a connection of its own.
        bool retry = attempt == 0 && fConnectionReused && is_idempotent(method) &&
                     watched.BytesRead() == 0 && watched.Status() != B_TIMED_OUT &&
                     watched.Status() != B_INTERRUPTED;
        CloseConnection();
        if (!retry)
            return status;
        ClearError();
        fFreshOnly = true;
        status = CheckConnection();
        fFreshOnly = false;
        if (status != B_OK)
            return status;
    }

    connection->SetDeadline(fDeadline);
    fNoBody = has_no_body(method, statusCode);
    fChunked = false;
    fDecoder = ChunkedDecoder();
    char value[1024];
    int32 length = 0;
    if (response->FindExactHeader(kTransferEncoding, value, sizeof(value)) != nullptr) {
        // A transfer coding overrides any Content-Length: the body's end is
        // the last chunk, or the connection's end.
        fChunked = !fNoBody && is_chunked(value);
        remaining = -1;
    } else if (response->FindExactHeader(kHEAD_LENGTH, value, sizeof(value)) != nullptr &&
               parse_length(value, &length)) {
        contentLength = length;
        remaining = length;
    } else {
        remaining = -1;
    }
    if (fNoBody)
        remaining = 0;
    fInflater.reset();
    BodyInflater::Coding coding;
    if (fAcceptCompressed && !fNoBody &&
        response->FindExactHeader(kHEAD_ENCODING, value, sizeof(value)) != nullptr &&
        BodyInflater::CodingOf(value, &coding)) {
        fInflater = std::make_unique<BodyInflater>(coding);
        // The announced length is that of the compressed bytes.
        contentLength = -1;
    }
    char type[256];
    if (response->FindExactHeader(kHEAD_TYPE, type, sizeof(type)) != nullptr)
        strxcpy(contentType, type, sizeof(contentType) - 1);
    exchangeCount++;
    return B_OK;
}

status_t HTTP_Io::SendAndReceive(WatchedIO& watched, bigtime_t headDeadline)
{
    connection->SetDeadline(headDeadline);
    if (request->SendMessage(&watched, false) < 0)
        return FailTransport(watched.Status(), uri->host);
    for (int32 interim = 0;; interim++) {
        response->InitMessage();
        if (response->ReceiveMessage(&watched) < 0)
            return response->headError == HeadError::Ended || response->headError == HeadError::None
                       ? FailTransport(watched.Status(), uri->host)
                       : Fail(HTTPFailure::Protocol, uri->host,
                              head_error_words(response->headError), B_BAD_DATA);
        statusCode = response->GetStatusCode();
        if (statusCode < 100 || statusCode > 999)
            return Fail(HTTPFailure::Protocol, uri->host, _("not an HTTP reply"), B_BAD_DATA);
        if (statusCode >= 200 || statusCode == 101)
            return B_OK;
        if (interim >= kMaxInterimReplies)
            return Fail(HTTPFailure::Protocol, uri->host, _("too many interim replies"),
                        B_BAD_DATA);
    }
}

bool HTTP_Io::FollowRedirect(int32* redirects)
{
    if (++*redirects > kMaxRedirects) {
        Fail(HTTPFailure::Redirect, uri->host, _("more than 5 times"), 0);
        return false;
    }
    char location[4096];
    char target[4096];
    if (response->FindExactHeader(kHEAD_LOCATION, location, sizeof(location)) == nullptr ||
        !resolve_location(url, location, target, sizeof(target))) {
        Fail(HTTPFailure::Redirect, uri->host, _("to an address that cannot be used"), 0);
        return false;
    }
    if (fSecure && strncasecmp(target, "https://", 8) != 0) {
        Fail(HTTPFailure::Redirect, uri->host, _("from https to plain http, which is refused"), 0);
        return false;
    }
    char from[sizeof(uri->host)];
    strxcpy(from, uri->host, sizeof(from) - 1);
    if (TakeURL(target) != B_OK) {
        Fail(HTTPFailure::Redirect, from, _("to an address that cannot be used"), 0);
        return false;
    }
    CloseConnection();
    return true;
}

status_t HTTP_Io::Exchange(const char* method, const char* range)
{
    ClearError();
    int32 redirects = 0;
    for (;;) {
        if (status_t status = MakeRequest(method, range); status != B_OK)
            return status;
        if (!is_redirect(statusCode) ||
            response->FindExactHeader(kHEAD_LOCATION, nullptr, 0) == nullptr)
            return B_OK;
        if (!FollowRedirect(&redirects)) {
            CloseConnection();
            return B_ERROR;
        }
    }
}

void HTTP_Io::AddHeaders()
{
    request->AddHeader(kHEAD_AGENT, kUserAgent);
}

bool HTTP_Io::AddExtraHeader(const char* name, const char* value)
{
    if (name == nullptr || name[0] == '\0' || value == nullptr)
        return false;
    for (const char* c = name; *c != '\0'; c++) {
        if (uchar(*c) <= ' ' || *c == ':' || *c == 0x7f)
            return false;
    }
    for (const char* c = value; *c != '\0'; c++) {
        if ((uchar(*c) < ' ' && *c != '\t') || *c == 0x7f)
            return false;
    }
    fExtraHeaders.emplace_back(name, value);
    return true;
}

status_t HTTP_Io::DoHEAD()
{
    if (status_t status = CheckConnection(); status != B_OK)
        return status;
    status_t status;
    if (position != 0) {
        char range[32];
        format_range(range, sizeof(range), position);
        status = Exchange("HEAD", range);
        if (status != B_OK) {
            CloseConnection();
            remaining = 0;
            return status;
        }
        if (statusCode != kHTTP_Partial_Content)
            position = 0;
    } else {
        status = Exchange("HEAD", nullptr);
    }
    if (status == B_OK && IsPersistent()) {
        remaining = 0;
        if (fPool != nullptr)
            GiveBack();
        return B_OK;
    }
    CloseConnection();
    remaining = 0;
    return status;
}
