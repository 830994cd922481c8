#include "http/HTTP_Io.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "http/SocketCalls.h"

namespace
{

const char* const kDefaultType = "application/octet-stream";
// The text that marks a response whose connection ends with its body.
const char* const kConnectionClose = "Connection: close";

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

} // namespace

HTTP_Io::HTTP_Io()
    : initStatus(B_NO_INIT)
    , url(nullptr)
    , port(80)
    , request(nullptr)
    , response(nullptr)
    , uri(nullptr)
    , connection(nullptr)
    , fConnectTimeout(-1)
    , fReceiveTimeout(-1)
    , fBodyDone(false)
{
    Init();
}

HTTP_Io::HTTP_Io(const char* url, uint32 openMode, bool checkExists)
    : HTTP_Io()
{
    SetTo(url, openMode, checkExists);
}

HTTP_Io::~HTTP_Io()
{
    Unset();
    CloseConnection();
}

void HTTP_Io::Init()
{
    connectedHost[0] = '\0';
    connectedPort = 0;
    proxyHost[0] = '\0';
    proxyPort = 0;
    InitConnection();
    InitHTTP();
}

void HTTP_Io::InitConnection()
{
    exchangeCount = 0;
    bodyStarted = false;
    remaining = -1;
    connection = nullptr;
}

void HTTP_Io::InitHTTP()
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
    CloseConnection();
}

void HTTP_Io::CloseConnection()
{
    if (connection == nullptr)
        return;
    delete connection;
    InitConnection();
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

status_t HTTP_Io::SetTo(const char* newURL, uint32 openMode, bool checkExists)
{
    if (url != nullptr || uri != nullptr || request != nullptr || response != nullptr)
        Unset();
    if (openMode != 0)
        return B_PERMISSION_DENIED;
    if (newURL == nullptr || !is_clean_url(newURL))
        return B_BAD_VALUE;

    url = strdup(newURL);
    uri = new brokenURI;
    request = new HTTPRequest;
    response = new HTTPResponse;
    if (url == nullptr) {
        Unset();
        return B_NO_MEMORY;
    }
    parse_URI(url, uri);
    port = uri->port[0] != '\0' ? uint16(strtoul(uri->port, nullptr, 10)) : 80;
    if (strcmp(uri->scheme, "http") != 0 || uri->host[0] == '\0') {
        Unset();
        return B_BAD_VALUE;
    }
    strxcpy(contentType, kDefaultType, sizeof(contentType) - 1);
    initStatus = B_OK;
    if (checkExists && !Exists()) {
        Unset();
        return B_ENTRY_NOT_FOUND;
    }
    return B_OK;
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

status_t HTTP_Io::CheckConnection()
{
    if (initStatus != B_OK)
        return B_NO_INIT;
    if (connection != nullptr &&
        (strcasecmp(uri->host, connectedHost) != 0 || port != connectedPort))
        CloseConnection();
    if (connection != nullptr)
        return B_OK;

    connection = new TCP_IO();
    if (fConnectTimeout >= 0)
        connection->SetTimeouts(fConnectTimeout, fReceiveTimeout);
    status_t status = proxyHost[0] != '\0' ? connection->Connect(proxyHost, proxyPort)
                                           : connection->Connect(uri->host, port);
    strxcpy(connectedHost, uri->host, sizeof(connectedHost) - 1);
    connectedPort = port;
    if (status != 0) {
        CloseConnection();
        return status;
    }
    return B_OK;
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
    if (proxyHost[0] != '\0')
        strxcpy(target, url, sizeof(target) - 1);
    else
        URI_to_string(uri, target, sizeof(target), false);
    request->SetRequestLine(method, target);
    if (range != nullptr)
        request->AddHeader(kHEAD_RANGE, range);
    request->AddHeader(kHEAD_HOST, uri->host);
    AddHeaders();

    if (request->SendMessage(connection, false) < 0) {
        CloseConnection();
        return B_IO_ERROR;
    }
    do {
        response->InitMessage();
        if (response->ReceiveMessage(connection) < 0) {
            CloseConnection();
            return B_IO_ERROR;
        }
        statusCode = response->GetStatusCode();
    } while (statusCode == kHTTP_Continue);

    char value[1024];
    int32 length = 0;
    if (response->FindHeader(kHEAD_LENGTH, value, sizeof(value)) != nullptr &&
        parse_length(value, &length)) {
        contentLength = length;
        remaining = length;
    } else {
        remaining = -1;
    }
    char type[256];
    if (response->FindHeader(kHEAD_TYPE, type, sizeof(type)) != nullptr)
        strxcpy(contentType, type, sizeof(contentType) - 1);
    exchangeCount++;
    return B_OK;
}

void HTTP_Io::AddHeaders()
{
    request->AddHeader(kHEAD_AGENT, "Netloom");
}

status_t HTTP_Io::DoHEAD()
{
    if (status_t status = CheckConnection(); status != B_OK)
        return status;
    status_t status;
    if (position != 0) {
        char range[32];
        format_range(range, sizeof(range), position);
        status = MakeRequest("HEAD", range);
        if (status != B_OK) {
            CloseConnection();
            remaining = 0;
            return status;
        }
        if (statusCode != kHTTP_Partial_Content)
            position = 0;
    } else {
        status = MakeRequest("HEAD", nullptr);
    }
    if (status == B_OK && IsPersistent()) {
        remaining = 0;
        return B_OK;
    }
    CloseConnection();
    remaining = 0;
    return status;
}

ssize_t HTTP_Io::Read(void* buffer, size_t size)
{
    // A body of known length that has been delivered to its end is the end
    // of the resource: asking again from there would, with a server that
    // ignores Range, start the resource over and over.
    if (fBodyDone)
        return 0;
    if (CheckConnection() != B_OK)
        return -1;
    if (!bodyStarted) {
        status_t status;
        if (position != 0) {
            char range[32];
            format_range(range, sizeof(range), position);
            status = MakeRequest("GET", range);
            if (status == B_OK && statusCode != kHTTP_Partial_Content)
                position = 0;
        } else {
            status = MakeRequest("GET", nullptr);
        }
        if (status != B_OK)
            return -1;
    }
    if (remaining == 0 && !IsPersistent()) {
        // An empty body is the end of the data, not a failure.
        CloseConnection();
        fBodyDone = true;
        return 0;
    }
    bodyStarted = true;
    if (remaining != -1 && size_t(remaining) < size)
        size = size_t(remaining);
    if (size == 0)
        return 0;

    ssize_t received = connection->Read(buffer, size);
    if (received < 0 || (received == 0 && remaining > 0)) {
        // A connection that ends before the announced length is as broken
        // as one that fails: the next Read resumes at the position reached.
        CloseConnection();
        return -1;
    }
    if (remaining != -1)
        remaining -= int32(received);
    position += received;
    if (remaining == 0) {
        fBodyDone = true;
        if (!IsPersistent())
            CloseConnection();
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
