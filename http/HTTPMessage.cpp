#include "http/HTTPMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "http/BufferedIO.h"
#include "http/DataIOPump.h"
#include "http/HTTPDefsPrivate.h"

namespace
{

constexpr size_t kWriteBufferSize = 4096;
constexpr size_t kBodyBlockSize = 4096;

// Writes one line and its CR LF. io_printf's 4096-byte buffer would cut the
// line end off a line of more than 4093 characters and run it into the next
// one; such a line goes out in two writes instead.
ssize_t send_line(BDataIO* stream, const char* line)
{
    size_t length = strlen(line);
    if (length + 2 < kWriteBufferSize)
        return io_printf(stream, "%s\r\n", line);
    ssize_t first = stream->Write(line, length);
    if (first < 0)
        return first;
    ssize_t second = stream->Write(kCRLF, 2);
    if (second < 0)
        return second;
    return first + second;
}

void strip_trailing_cr(char* line, size_t* length)
{
    if (*length > 0 && line[*length - 1] == '\r')
        line[--*length] = '\0';
}

} // namespace

HTTPMessage::HTTPMessage()
    : bodyBuffering(false)
    , contentLength(0)
    , body(nullptr)
{
    startLine[0] = '\0';
    strxcpy(version, kDEFAULT_VERSION, sizeof(version) - 1);
}

HTTPMessage::~HTTPMessage() = default;

void HTTPMessage::InitMessage()
{
    startLine[0] = '\0';
    strxcpy(version, kDEFAULT_VERSION, sizeof(version) - 1);
    contentLength = 0;
    bodyBuffering = false;
    body = nullptr;
    headers.MakeEmpty();
}

void HTTPMessage::SetStartLine(const char* text)
{
    strxcpy(startLine, text, sizeof(startLine) - 1);
}

void HTTPMessage::SetVersion(const char* text)
{
    strxcpy(version, text, sizeof(version) - 1);
}

const char* HTTPMessage::HeaderAt(int32 index) const
{
    return static_cast<const char*>(headers.ItemAt(index));
}

status_t HTTPMessage::DeleteMessageBody()
{
    if (body == nullptr)
        return -1;
    BDataIO* doomed = body;
    body = nullptr;
    BodyDeleting(doomed);
    delete doomed;
    return B_OK;
}

void HTTPMessage::BodyDeleting(BDataIO*) {}

int32 HTTPMessage::SendHeaders(BDataIO* stream, bool simple)
{
    BufferedIO buffer(stream, kWriteBufferSize);
    buffer.DoAllocate();

    ssize_t count = send_line(&buffer, startLine);
    if (count < 0)
        return -1;
    if (!simple) {
        for (int32 i = 0; i < headers.CountItems(); i++) {
            ssize_t written = send_line(&buffer, static_cast<const char*>(headers.ItemAt(i)));
            if (written < 0)
                return -1;
            count += written;
        }
        io_printf(&buffer, "%s", kCRLF);
    }
    if (buffer.Sync() < 0)
        return -1;
    return int32(count);
}

int32 HTTPMessage::SendBody(BDataIO* stream)
{
    if (body == nullptr)
        return 0;
    // A length the pump cannot count to (or a nonsensical negative one)
    // copies the body to its end instead of a wrong number of bytes.
    int32 length = contentLength > 0 && contentLength <= INT32_MAX ? int32(contentLength) : 0;
    DataIOPump pump(kBodyBlockSize);
    if (bodyBuffering) {
        BufferedIO buffer(stream, kWriteBufferSize);
        buffer.DoAllocate();
        pump.StartPump(body, &buffer, length);
        buffer.Sync();
    } else {
        pump.StartPump(body, stream, length);
    }
    return pump.GetTotalBytes();
}

int32 HTTPMessage::SendMessage(BDataIO* stream, bool simple)
{
    int32 head = SendHeaders(stream, simple);
    if (head < 0)
        return -1;
    if (simple)
        return head;
    int32 sent = SendBody(stream);
    if (sent < 0)
        return -1;
    return head + sent;
}

int32 HTTPMessage::ReceiveStartLine(BDataIO* stream)
{
    if (io_getline(stream, startLine, sizeof(startLine), '\n') == nullptr)
        return -1;
    if (startLine[0] == '\r' || startLine[0] == '\n') {
        if (io_getline(stream, startLine, sizeof(startLine), '\n') == nullptr)
            return -1;
    }
    size_t length = strlen(startLine);
    strip_trailing_cr(startLine, &length);
    return int32(length + 2);
}

int32 HTTPMessage::ReceiveHeaders(BDataIO* stream)
{
    constexpr size_t kLineSize = 4096;
    char line[kLineSize];
    char pending[kLineSize];
    size_t pendingLength = 0;
    pending[0] = '\0';
    int32 count = 0;

    for (;;) {
        if (io_getline(stream, line, sizeof(line), '\n') == nullptr)
            return -1;
        size_t length = strlen(line);
        strip_trailing_cr(line, &length);
        count += int32(length + 2);
        if (count > kMAX_HEAD_SIZE)
            return -1;

        if (line[0] == ' ' || line[0] == '\t') {
            size_t room = kLineSize - 1 - pendingLength;
            size_t piece = length - 1 < room ? length - 1 : room;
            memcpy(pending + pendingLength, line + 1, piece);
            pendingLength += piece;
            pending[pendingLength] = '\0';
            continue;
        }
        if (pendingLength > 0) {
            headers.AddField(pending, int32(pendingLength));
            pendingLength = 0;
            pending[0] = '\0';
        }
        if (length <= 1)
            return count;
        memcpy(pending, line, length + 1);
        pendingLength = length;
    }
}

int32 HTTPMessage::ReceiveBody(BDataIO* stream)
{
    body = stream;
    return 0;
}

int32 HTTPMessage::ReceiveHeadersAndBody(BDataIO* stream)
{
    int32 count = ReceiveHeaders(stream);
    if (count < 0)
        return -1;
    char value[4096];
    if (headers.FindField(kHEAD_LENGTH, value, sizeof(value)) != nullptr) {
        contentLength = int64(int32(strtol(value, nullptr, 10)));
        int32 bodyCount = ReceiveBody(stream);
        if (bodyCount < 0)
            return -1;
        count += bodyCount;
    }
    return count;
}

// Requests

HTTPRequest::HTTPRequest()
    : method(METHOD_UNKNOWN)
    , replyIO(nullptr)
    , port(80)
{
    remoteHost[0] = '\0';
}

int32 HTTPRequest::ReceiveMessage(BDataIO* stream)
{
    int32 count = ReceiveStartLine(stream);
    if (count < 0)
        return -1;
    char token[4096];
    const char* at = get_next_token(token, startLine, sizeof(token), " ", nullptr);
    method = http_find_method(token);
    at = get_next_token(nullptr, at, 0, " ", nullptr);
    get_next_token(version, at, sizeof(version), " ", nullptr);
    if (version[0] == '\0')
        return count;
    int32 rest = ReceiveHeadersAndBody(stream);
    if (rest < 0)
        return -1;
    return count + rest;
}

void HTTPRequest::SetRequestLine(const char* methodName, const char* target)
{
    snprintf(startLine, sizeof(startLine), "%s %s %s", methodName, target, version);
    method = http_find_method(methodName);
}

void HTTPRequest::SetRequestLine(http_method method, const brokenURI* uri)
{
    this->method = method;
    char* const last = startLine + sizeof(startLine) - 1;
    startLine[0] = '\0';
    char* at = strxcpy(startLine, http_find_method(method), size_t(last - startLine));
    at = strxcpy(at, " ", size_t(last - at));
    if (last - at >= 1)
        at = URI_to_string(uri, at, size_t(last - at) + 1, true);
    at = strxcpy(at, " ", size_t(last - at));
    strxcpy(at, version, size_t(last - at));
}

void HTTPRequest::SetRequestLine(const char* line)
{
    strxcpy(startLine, line, sizeof(startLine) - 1);
    char token[16];
    const char* at = get_next_token(token, startLine, sizeof(token), " ", nullptr);
    method = http_find_method(token);
    at = get_next_token(nullptr, at, 0, " ", nullptr);
    get_next_token(version, at, sizeof(version), " ", nullptr);
}

void HTTPRequest::GetRequestLine(char* methodName, char* target, char* version) const
{
    const char* at = get_next_token(methodName, startLine, 16, " ", nullptr);
    at = get_next_token(target, at, 4096, " ", nullptr);
    get_next_token(version, at, 16, " ", nullptr);
}

void HTTPRequest::ParseURI(brokenURI* uri) const
{
    char target[4096];
    const char* at = get_next_token(nullptr, startLine, 0, " ", nullptr);
    get_next_token(target, at, sizeof(target), " ", nullptr);
    parse_URI(target, uri);
}

void HTTPRequest::SetRemoteHost(const char* host)
{
    strxcpy(remoteHost, host, sizeof(remoteHost) - 1);
}

// Responses

HTTPResponse::HTTPResponse()
    : statusCode(0)
    , htmlBody(nullptr)
{
}

int32 HTTPResponse::SendMessage(BDataIO* stream, bool simple)
{
    if (!simple && SendHeaders(stream, false) < 0)
        return -1;
    int32 sent = SendBody(stream);
    return sent < 0 ? -1 : sent;
}

int32 HTTPResponse::ReceiveMessage(BDataIO* stream)
{
    int32 count = ReceiveStartLine(stream);
    if (count < 0)
        return -1;
    const char* at = get_next_token(version, startLine, sizeof(version), " ", nullptr);
    char code[4096];
    get_next_token(code, at, sizeof(code), " ", nullptr);
    statusCode = int32(strtol(code, nullptr, 10));
    int32 rest = ReceiveHeadersAndBody(stream);
    if (rest < 0)
        return -1;
    return count + rest;
}

void HTTPResponse::SetStatusLine(int32 code)
{
    statusCode = code;
    snprintf(startLine, sizeof(startLine), "%s %ld %s", version, long(code), get_status_str(code));
}

void HTTPResponse::SetStatusLine(const char* text)
{
    snprintf(startLine, sizeof(startLine), "%s %s", version, text);
    char code[16];
    get_next_token(code, text, sizeof(code), " ", nullptr);
    statusCode = int32(strtol(code, nullptr, 10));
}
