#include "http/HTTP_Io.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <strings.h>

#include "http/BodyInflater.h"
#include "http/ConnectionPool.h"
#include "http/SocketCalls.h"
#include "http/TLS_IO.h"
#include "kernel/OS.h"

#ifndef NIMBOLO_VERSION
#define NIMBOLO_VERSION "0"
#endif

namespace
{

const char* const kDefaultType = "application/octet-stream";
// The text that marks a response whose connection ends with its body.
const char* const kConnectionClose = "Connection: close";
const char* const kTransferEncoding = "Transfer-Encoding";
const char* const kUserAgent = "Nimbolo/" NIMBOLO_VERSION " Netloom";

constexpr uint16 kHTTPPort = 80;
constexpr uint16 kHTTPSPort = 443;

// A URL goes into the request line as it is, so whitespace or control
// characters in it would split the line or start header lines of their own.
bool is_clean_url(const char* url)
{
    for (const char* p = url; *p != '\0'; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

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

void format_range(char* buffer, size_t size, int64 position)
{
    snprintf(buffer, size, "bytes=%" PRId64 "-", position);
}

bool is_success(int32 code)
{
    return code >= 200 && code < 300;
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

// The reason phrase of a status line ("HTTP/1.1 404 Not Found" → "Not
// Found"), empty when there is none.
void reason_phrase(const char* statusLine, char* out, size_t size)
{
    const char* at = strchr(statusLine, ' ');
    at = at != nullptr ? strchr(at + 1, ' ') : nullptr;
    strxcpy(out, at != nullptr ? at + 1 : "", size - 1);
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
        return "a header line longer than 4094 characters";
    case HeadError::HeadTooLarge:
        return "a head larger than 1 MiB";
    case HeadError::BadLine:
        return "a malformed header line";
    case HeadError::BadFraming:
        return "conflicting or malformed length fields";
    case HeadError::None:
    case HeadError::Ended:
        break;
    }
    return "a malformed head";
}

// The words for a transport failure that the kind alone does not tell.
const char* transport_detail(status_t status)
{
    if (status == B_OK)
        return "the connection ended before the reply was complete";
    if (status > 0)
        return hstrerror(int(status));
    return strerror_status(status);
}

} // namespace

HTTP_Io::HTTP_Io()
    : initStatus(B_NO_INIT)
    , url(nullptr)
    , port(kHTTPPort)
    , request(nullptr)
    , response(nullptr)
    , uri(nullptr)
    , connection(nullptr)
    , fConnectTimeout(-1)
    , fReceiveTimeout(-1)
    , fBodyDone(false)
{
    // The virtual hooks are not called from here or the destructor: a
    // derived class is not yet (or no longer) there to answer them.
    ResetAll();
}

HTTP_Io::HTTP_Io(const char* url, uint32 openMode, bool checkExists)
    : HTTP_Io()
{
    SetTo(url, openMode, checkExists);
}

HTTP_Io::~HTTP_Io()
{
    ReleaseResource();
    DropConnection();
}

void HTTP_Io::Init()
{
    ResetAll();
}

void HTTP_Io::InitConnection()
{
    ResetConnection();
}

void HTTP_Io::InitHTTP()
{
    ResetResource();
}

void HTTP_Io::CloseConnection()
{
    DropConnection();
}

void HTTP_Io::ResetAll()
{
    connectedHost[0] = '\0';
    connectedPort = 0;
    proxyHost[0] = '\0';
    proxyPort = 0;
    ResetConnection();
    ResetResource();
}

void HTTP_Io::ResetConnection()
{
    exchangeCount = 0;
    bodyStarted = false;
    remaining = -1;
    connection = nullptr;
}

void HTTP_Io::ResetResource()
{
    initStatus = B_NO_INIT;
    url = nullptr;
    request = nullptr;
    response = nullptr;
    uri = nullptr;
    contentType[0] = '\0';
    statusCode = 0;
    position = 0;
    contentLength = -1;
    remaining = -1;
    fBodyDone = false;
    fChunked = false;
    fNoBody = false;
    DropConnection();
}

void HTTP_Io::DropConnection()
{
    if (connection == nullptr)
        return;
    // The TLS layer goes first: it writes through the socket.
    fTLS.reset();
    delete connection;
    ResetConnection();
}

void HTTP_Io::ReleaseResource()
{
    free(url);
    delete uri;
    delete request;
    delete response;
    ResetResource();
}

BDataIO* HTTP_Io::Stream() const
{
    if (fTLS != nullptr)
        return fTLS.get();
    return connection;
}

void HTTP_Io::Unset()
{
    free(url);
    delete uri;
    delete request;
    delete response;
    InitHTTP();
}

void HTTP_Io::UseProxy(const char* host, uint16 port)
{
    strxcpy(proxyHost, host != nullptr ? host : "", sizeof(proxyHost) - 1);
    proxyPort = port;
}

void HTTP_Io::SetTimeouts(bigtime_t connectTimeout, bigtime_t receiveTimeout)
{
    fConnectTimeout = connectTimeout < 0 ? 0 : connectTimeout;
    fReceiveTimeout = receiveTimeout < 0 ? 0 : receiveTimeout;
}

void HTTP_Io::SetDeadline(bigtime_t deadline)
{
    fDeadline = deadline < 0 ? 0 : deadline;
    if (connection != nullptr)
        connection->SetDeadline(fDeadline);
}

status_t HTTP_Io::Fail(HTTPFailure kind, const char* host, const char* detail, status_t status)
{
    set_http_error(&fError, kind, host, detail);
    return status;
}

status_t HTTP_Io::FailTransport(status_t status, const char* host)
{
    HTTPFailure kind = status == B_OK ? HTTPFailure::Connection : http_failure_from_status(status);
    // These kinds say all there is to say.
    bool plain = kind == HTTPFailure::Refused || kind == HTTPFailure::Unreachable ||
                 kind == HTTPFailure::Interrupted || kind == HTTPFailure::TimedOut;
    set_http_error(&fError, kind, host, plain ? "" : transport_detail(status));
    return status == B_OK ? B_IO_ERROR : status;
}

status_t HTTP_Io::TakeURL(const char* newURL)
{
    if (!is_clean_url(newURL))
        return B_BAD_VALUE;
    char* copy = strdup(newURL);
    if (copy == nullptr)
        return B_NO_MEMORY;
    brokenURI parsed;
    parse_URI(copy, &parsed);
    bool secure = strcmp(parsed.scheme, "https") == 0;
    bool plain = strcmp(parsed.scheme, "http") == 0;
    uint16 newPort = secure ? kHTTPSPort : kHTTPPort;
    if (parsed.port[0] != '\0') {
        char* end = nullptr;
        unsigned long number = strtoul(parsed.port, &end, 10);
        if (*end != '\0' || parsed.port[0] < '0' || parsed.port[0] > '9' || number == 0 ||
            number > 65535)
            plain = secure = false;
        newPort = uint16(number);
    }
    if ((!secure && !plain) || parsed.host[0] == '\0') {
        free(copy);
        return B_BAD_VALUE;
    }
    free(url);
    url = copy;
    *uri = parsed;
    port = newPort;
    fSecure = secure;
    return B_OK;
}

status_t HTTP_Io::SetTo(const char* newURL, uint32 openMode, bool checkExists)
{
    if (url != nullptr || uri != nullptr || request != nullptr || response != nullptr)
        Unset();
    ClearError();
    if (openMode != 0)
        return B_PERMISSION_DENIED;
    if (newURL == nullptr)
        return Fail(HTTPFailure::BadURL, "", "", B_BAD_VALUE);

    uri = new brokenURI;
    request = new HTTPRequest;
    response = new HTTPResponse;
    if (status_t status = TakeURL(newURL); status != B_OK) {
        Unset();
        return Fail(HTTPFailure::BadURL, "", "", status);
    }
    strxcpy(contentType, kDefaultType, sizeof(contentType) - 1);
    initStatus = B_OK;
    if (!checkExists)
        return B_OK;
    if (!Exists()) {
        Unset();
        return B_ENTRY_NOT_FOUND;
    }
    // A server that does not do HEAD may still serve the resource: the GET
    // tells, and goes out now, so that the type and size reported are those
    // of the reply whose body is read, not of the refusal.
    if (statusCode == 405 || statusCode == 501) {
        contentLength = -1;
        strxcpy(contentType, kDefaultType, sizeof(contentType) - 1);
        if (Read(nullptr, 0) < 0) {
            Unset();
            return B_ENTRY_NOT_FOUND;
        }
        return B_OK;
    }
    if (!is_success(statusCode) || statusCode == 204) {
        char reason[128];
        reason_phrase(response->GetStartLine(), reason, sizeof(reason));
        Fail(statusCode == 204 ? HTTPFailure::NoData : HTTPFailure::Status, uri->host, reason, 0);
        fError.statusCode = statusCode;
        KeepRetryAfter();
        Unset();
        return B_ENTRY_NOT_FOUND;
    }
    return B_OK;
}

void HTTP_Io::KeepRetryAfter()
{
    // The response goes with the stream's next reset; the error keeps the
    // value for the caller's back-off.
    if (response == nullptr || response->FindHeader("Retry-After", fError.retryAfter,
                                                    sizeof(fError.retryAfter)) == nullptr)
        fError.retryAfter[0] = '\0';
}

bool HTTP_Io::Exists()
{
    if (initStatus != B_OK)
        return false;
    if (statusCode == 0 && DoHEAD() != B_OK)
        return false;
    return true;
}

bool HTTP_Io::IsPersistent() const
{
    return response != nullptr && strcmp(response->GetVersion(), "HTTP/1.1") == 0 &&
           response->FindHeader(kConnectionClose, nullptr, 0) == nullptr;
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
        return Fail(HTTPFailure::Proxy, fRoute.host, "no answer to the tunnel request", B_IO_ERROR);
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
            snprintf(detail, sizeof(detail), "port %u: %s", unsigned(fRoute.port),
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
            return Fail(HTTPFailure::Protocol, uri->host, "not an HTTP reply", B_BAD_DATA);
        if (statusCode >= 200 || statusCode == 101)
            return B_OK;
        if (interim >= kMaxInterimReplies)
            return Fail(HTTPFailure::Protocol, uri->host, "too many interim replies", B_BAD_DATA);
    }
}

bool HTTP_Io::FollowRedirect(int32* redirects)
{
    if (++*redirects > kMaxRedirects) {
        Fail(HTTPFailure::Redirect, uri->host, "more than 5 times", 0);
        return false;
    }
    char location[4096];
    char target[4096];
    if (response->FindExactHeader(kHEAD_LOCATION, location, sizeof(location)) == nullptr ||
        !resolve_location(url, location, target, sizeof(target))) {
        Fail(HTTPFailure::Redirect, uri->host, "to an address that cannot be used", 0);
        return false;
    }
    if (fSecure && strncasecmp(target, "https://", 8) != 0) {
        Fail(HTTPFailure::Redirect, uri->host, "from https to plain http, which is refused", 0);
        return false;
    }
    char from[sizeof(uri->host)];
    strxcpy(from, uri->host, sizeof(from) - 1);
    if (TakeURL(target) != B_OK) {
        Fail(HTTPFailure::Redirect, from, "to an address that cannot be used", 0);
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

ssize_t HTTP_Io::ReadChunked(void* buffer, size_t size)
{
    char* data = static_cast<char*>(buffer);
    for (;;) {
        ssize_t received = Stream()->Read(data, size);
        if (received <= 0) {
            if (received == 0)
                Fail(HTTPFailure::Connection, uri->host, "the reply ended inside its body", 0);
            else
                FailTransport(status_t(received), uri->host);
            CloseConnection();
            return -1;
        }
        size_t decoded = size_t(received);
        ChunkedDecoder::Result result = fDecoder.Decode(data, &decoded);
        if (result == ChunkedDecoder::Result::Error) {
            Fail(HTTPFailure::Protocol, uri->host, "a broken chunked body", 0);
            CloseConnection();
            return -1;
        }
        if (result == ChunkedDecoder::Result::Done) {
            // The decoder drops whatever followed the last chunk; a server
            // that sends nothing more leaves the connection ready for the
            // next request.
            fBodyDone = true;
            ReleaseConnection();
            return ssize_t(decoded);
        }
        if (decoded > 0)
            return ssize_t(decoded);
    }
}

ssize_t HTTP_Io::Read(void* buffer, size_t size)
{
    // A body of known length that has been delivered to its end is the end
    // of the resource: asking again from there would, with a server that
    // ignores Range, start the resource over and over.
    if (fBodyDone) {
        // The framing has ended; inflated bytes may still be held.
        if (fInflater == nullptr || fInflater->IsDone() || size == 0)
            return 0;
        ssize_t inflated = ReadInflated(buffer, size);
        if (inflated > 0)
            position += inflated;
        return inflated;
    }
    if (initStatus != B_OK)
        return -1;
    if (!bodyStarted) {
        if (CheckConnection() != B_OK)
            return -1;
        status_t status;
        if (position != 0) {
            char range[32];
            format_range(range, sizeof(range), position);
            status = Exchange("GET", range);
            if (status == B_OK && statusCode != kHTTP_Partial_Content)
                position = 0;
        } else {
            status = Exchange("GET", nullptr);
        }
        if (status != B_OK)
            return -1;
        if (!is_success(statusCode) || statusCode == 204) {
            char reason[128];
            reason_phrase(response->GetStartLine(), reason, sizeof(reason));
            Fail(statusCode == 204 ? HTTPFailure::NoData : HTTPFailure::Status, uri->host, reason,
                 0);
            fError.statusCode = statusCode;
            KeepRetryAfter();
            // A reply without a body (304, say) leaves the connection
            // ready; one with a body of its own is not read.
            if (remaining == 0)
                ReleaseConnection();
            else
                CloseConnection();
            return -1;
        }
    }
    if (remaining == 0) {
        // An empty body is the end of the data, not a failure.
        bodyStarted = true;
        fBodyDone = true;
        if (fPool != nullptr || !IsPersistent())
            ReleaseConnection();
        return 0;
    }
    bodyStarted = true;
    if (size == 0)
        return 0;
    ssize_t delivered =
        fInflater != nullptr ? ReadInflated(buffer, size) : ReadFramed(buffer, size);
    if (delivered > 0)
        position += delivered;
    return delivered;
}

ssize_t HTTP_Io::ReadInflated(void* buffer, size_t size)
{
    char* out = static_cast<char*>(buffer);
    for (;;) {
        size_t produced = 0;
        BodyInflater::Result result = fInflater->Inflate(out, size, &produced);
        if (result == BodyInflater::Result::Error) {
            Fail(HTTPFailure::Protocol, uri->host, "a compressed body that cannot be inflated", 0);
            fInflater.reset();
            CloseConnection();
            return -1;
        }
        if (result == BodyInflater::Result::Done && !fBodyDone) {
            // Anything the framing still holds after the compressed data
            // is not read: the connection serves no further request.
            fBodyDone = true;
            CloseConnection();
        }
        if (produced > 0 || result == BodyInflater::Result::Done)
            return ssize_t(produced);
        if (fBodyDone) {
            Fail(HTTPFailure::Connection, uri->host, "the reply ended inside its body", 0);
            fInflater.reset();
            CloseConnection();
            return -1;
        }
        size_t space = 0;
        char* input = fInflater->InputSpace(&space);
        ssize_t received = ReadFramed(input, space);
        if (received < 0)
            return -1;
        if (received == 0)
            fBodyDone = true; // the connection's end frames the body
        else
            fInflater->InputAdded(size_t(received));
    }
}

ssize_t HTTP_Io::ReadFramed(void* buffer, size_t size)
{
    if (fBodyDone)
        return 0;
    if (fChunked)
        return ReadChunked(buffer, size);
    if (remaining != -1 && size_t(remaining) < size)
        size = size_t(remaining);

    ssize_t received = Stream()->Read(buffer, size);
    if (received < 0 || (received == 0 && remaining > 0)) {
        // A connection that ends before the announced length is as broken
        // as one that fails: the next Read resumes at the position reached.
        if (received < 0)
            FailTransport(status_t(received), uri->host);
        else
            Fail(HTTPFailure::Connection, uri->host, "the reply ended inside its body", 0);
        CloseConnection();
        return -1;
    }
    if (remaining != -1)
        remaining -= int32(received);
    if (remaining == 0) {
        fBodyDone = true;
        if (fPool != nullptr || !IsPersistent())
            ReleaseConnection();
    }
    return received;
}

ssize_t HTTP_Io::Write(const void*, size_t)
{
    return -1;
}

ssize_t HTTP_Io::ReadAt(off_t at, void* buffer, size_t size)
{
    Seek(at, SEEK_SET);
    if (position != at)
        return -1;
    return Read(buffer, size);
}

ssize_t HTTP_Io::WriteAt(off_t, const void*, size_t)
{
    return -1;
}

off_t HTTP_Io::Seek(off_t offset, uint32 whence)
{
    int64 target = position;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = position + offset;
        break;
    case SEEK_END: {
        int64 size = 0;
        if (GetSize(&size) == B_OK)
            target = size - offset;
        break;
    }
    default:
        break;
    }
    if (target < 0)
        return B_BAD_VALUE;
    position = target;
    fBodyDone = false;

    if (bodyStarted) {
        if (remaining != 0)
            CloseConnection();
        bodyStarted = false;
    }
    Read(nullptr, 0);
    return position;
}

status_t HTTP_Io::EnsureExchange()
{
    if (initStatus != B_OK)
        return B_NO_INIT;
    if (statusCode == 0)
        return DoHEAD();
    return B_OK;
}

status_t HTTP_Io::GetSize(int64* size)
{
    if (status_t status = EnsureExchange(); status != B_OK)
        return status;
    if (contentLength == -1)
        return B_BAD_VALUE;
    *size = contentLength;
    return B_OK;
}

status_t HTTP_Io::GetType(char* type)
{
    if (status_t status = EnsureExchange(); status != B_OK)
        return status;
    strxcpy(type, contentType, 255);
    return B_OK;
}

status_t HTTP_Io::GetStatusCode(int32* code)
{
    if (status_t status = EnsureExchange(); status != B_OK)
        return status;
    *code = statusCode;
    return B_OK;
}

status_t HTTP_Io::GetStatusLine(char* buffer, size_t size)
{
    if (status_t status = EnsureExchange(); status != B_OK)
        return status;
    if (size > 0)
        strxcpy(buffer, response->GetStartLine(), size - 1);
    return B_OK;
}

int32 HTTP_Io::CountHeaders() const
{
    return response != nullptr ? response->CountHeaders() : 0;
}

const char* HTTP_Io::HeaderAt(int32 index) const
{
    return response != nullptr ? response->HeaderAt(index) : nullptr;
}

const char* HTTP_Io::FindHeader(const char* name, char* value, size_t size) const
{
    return response != nullptr ? response->FindHeader(name, value, size) : nullptr;
}
