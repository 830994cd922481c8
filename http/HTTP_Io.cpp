// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HTTP_Io.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "http/BodyInflater.h"
#include "http/ConnectionPool.h"
#include "http/HTTP_IoPrivate.h"
#include "http/TLS_IO.h"
#include "kernel/OS.h"

namespace
{

// Sets up and tears down a read-only HTTP resource stream and answers questions about its last
// reply. SetTo allocates uri, request and response, has TakeURL check and store the URL, and with
// checkExists lets the status of an exchange decide whether the stream stays set. The getters go
// through EnsureExchange, where a statusCode of 0 means that no exchange has taken place, so a
// stored reply is not asked for again. Unset and ReleaseResource free the owned objects before the
// reset functions null the pointers to them.
const char* const kDefaultType = "application/octet-stream";
// The text that marks a response whose connection ends with its body.
const char* const kConnectionClose = "Connection: close";

constexpr uint16 kHTTPPort = 80;
constexpr uint16 kHTTPSPort = 443;

// A URL goes into the request line as it is, so whitespace or control
// characters in it would split the line or start header lines of their own.
bool is_clean_url(const char* url)
{
    for (const char* p = url; *p != '\0'; p++) {
        // Without the cast, a byte of 0x80 or above would be negative where char is signed and
        // would be refused as a control character.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace

namespace http_io
{

void format_range(char* buffer, size_t size, int64 position)
{
    // An open-ended range: position 500 gives "bytes=500-", everything from byte 500 on.
    snprintf(buffer, size, "bytes=%" PRId64 "-", position);
}

bool is_success(int32 code)
{
    return code >= 200 && code < 300;
}

void reason_phrase(const char* statusLine, char* out, size_t size)
{
    // The phrase starts after the second space: "HTTP/1.1 404 Not Found" gives "Not Found". A line
    // without a second space gives an empty string. size must be at least 1, because strxcpy takes
    // the count without the NUL.
    const char* at = strchr(statusLine, ' ');
    at = at != nullptr ? strchr(at + 1, ' ') : nullptr;
    strxcpy(out, at != nullptr ? at + 1 : "", size - 1);
}

} // namespace http_io

using namespace http_io;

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
    // The delegated constructor has already put every field in its unset state, which SetTo relies
    // on when it tests the pointers.
    SetTo(url, openMode, checkExists);
}

HTTP_Io::~HTTP_Io()
{
    // Not Unset, which would go through the virtual InitHTTP.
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
    // Nulls connection first, so that the DropConnection inside ResetResource finds nothing to
    // delete when the constructor runs this.
    ResetConnection();
    ResetResource();
}

void HTTP_Io::ResetConnection()
{
    exchangeCount = 0;
    bodyStarted = false;
    remaining = -1;
    // Forgets the pointer without deleting it; DropConnection deletes the connection before it
    // comes here.
    connection = nullptr;
}

void HTTP_Io::ResetResource()
{
    initStatus = B_NO_INIT;
    // url and the three objects below are only forgotten here, so a caller that owns them must
    // free them first.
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
    // A connection belongs to the resource it was opened for, so it is closed along with the rest.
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
    // Once TLS is up, bytes must pass through it; writing to the bare connection would put plain
    // text into the encrypted stream.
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
    // Nulls the pointers just deleted, through the virtual hook. fError is left alone, so
    // LastError still explains a failed SetTo.
    InitHTTP();
}

void HTTP_Io::UseProxy(const char* host, uint16 port)
{
    strxcpy(proxyHost, host != nullptr ? host : "", sizeof(proxyHost) - 1);
    proxyPort = port;
}

void HTTP_Io::SetTimeouts(bigtime_t connectTimeout, bigtime_t receiveTimeout)
{
    // The constructor's -1 marks a time-out that was never set. Negative arguments become 0, so a
    // caller cannot bring that mark back.
    fConnectTimeout = connectTimeout < 0 ? 0 : connectTimeout;
    fReceiveTimeout = receiveTimeout < 0 ? 0 : receiveTimeout;
}

void HTTP_Io::SetDeadline(bigtime_t deadline)
{
    fDeadline = deadline < 0 ? 0 : deadline;
    // A connection already open holds its own deadline and has to be told of the new one.
    if (connection != nullptr)
        connection->SetDeadline(fDeadline);
}

status_t HTTP_Io::Fail(HTTPFailure kind, const char* host, const char* detail, status_t status)
{
    set_http_error(&fError, kind, host, detail);
    return status;
}

status_t HTTP_Io::TakeURL(const char* newURL)
{
    if (!is_clean_url(newURL))
        return B_BAD_VALUE;
    char* copy = strdup(newURL);
    if (copy == nullptr)
        return B_NO_MEMORY;
    // Parsed into a local, so that a refused URL leaves url, uri, port and fSecure as they were.
    brokenURI parsed;
    parse_URI(copy, &parsed);
    bool secure = strcmp(parsed.scheme, "https") == 0;
    bool plain = strcmp(parsed.scheme, "http") == 0;
    uint16 newPort = secure ? kHTTPSPort : kHTTPPort;
    if (parsed.port[0] != '\0') {
        char* end = nullptr;
        unsigned long number = strtoul(parsed.port, &end, 10);
        // strtoul alone would accept leading blanks or a sign, hence the test of the first
        // character. "8080" passes; "80a" stops before the NUL, and "0" and "70000" are out of
        // range.
        if (*end != '\0' || parsed.port[0] < '0' || parsed.port[0] > '9' || number == 0 ||
            number > 65535)
            plain = secure = false;
        // May truncate a refused number (70000 becomes 4464), but with both flags false the value
        // is never stored.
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

    // Allocated before TakeURL, which writes the parsed URL through uri.
    uri = new brokenURI;
    request = new HTTPRequest;
    response = new HTTPResponse;
    if (status_t status = TakeURL(newURL); status != B_OK) {
        Unset();
        return Fail(HTTPFailure::BadURL, "", "", status);
    }
    strxcpy(contentType, kDefaultType, sizeof(contentType) - 1);
    // Must come before Exists, which refuses to run an exchange while initStatus is not B_OK.
    initStatus = B_OK;
    if (!checkExists)
        return B_OK;
    // The exchange itself failed. Unset keeps the error recorded for it.
    if (!Exists()) {
        Unset();
        return B_ENTRY_NOT_FOUND;
    }
    // A server that does not do HEAD may still serve the resource: the GET
    // tells, and goes out now, so that the type and size reported are those
    // of the reply whose body is read, not of the refusal.
    if (statusCode == 405 || statusCode == 501) {
        // Forgets the length and type taken from the refused HEAD, so that they cannot pass for
        // those of the GET reply.
        contentLength = -1;
        strxcpy(contentType, kDefaultType, sizeof(contentType) - 1);
        // A size of 0 asks for no body bytes; the call is made for the exchange it starts.
        if (Read(nullptr, 0) < 0) {
            Unset();
            return B_ENTRY_NOT_FOUND;
        }
        return B_OK;
    }
    // 204 is a success code but carries no body, so it counts as a failure here, with its own
    // kind, NoData.
    if (!is_success(statusCode) || statusCode == 204) {
        char reason[128];
        reason_phrase(response->GetStartLine(), reason, sizeof(reason));
        // The error must be filled in before Unset, which deletes the uri and response it is taken
        // from. The status returned by Fail is not needed here.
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
    // Any completed exchange counts, so a 404 also gives true; SetTo judges the status itself.
    if (statusCode == 0 && DoHEAD() != B_OK)
        return false;
    return true;
}

bool HTTP_Io::IsPersistent() const
{
    // The version must match exactly, so an HTTP/1.0 reply is never taken as persistent.
    return response != nullptr && strcmp(response->GetVersion(), "HTTP/1.1") == 0 &&
           response->FindHeader(kConnectionClose, nullptr, 0) == nullptr;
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
    // -1 stands for an unknown length, while 0 is a valid size and is reported as such.
    if (contentLength == -1)
        return B_BAD_VALUE;
    *size = contentLength;
    return B_OK;
}

status_t HTTP_Io::GetType(char* type)
{
    if (status_t status = EnsureExchange(); status != B_OK)
        return status;
    // Up to 255 characters and the NUL fill the 256 bytes the caller must provide.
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
    // With size 0 there is no room even for the NUL, and size - 1 would wrap to a huge count.
    // Nothing is written then, and the result is still B_OK.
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
