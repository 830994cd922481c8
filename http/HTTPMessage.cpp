// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HTTPMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "http/BufferedIO.h"
#include "http/DataIOPump.h"
#include "http/HTTPDefsPrivate.h"

namespace
{

// send_line also takes this as the size of io_printf's format buffer, so raising it alone would
// let that call cut long lines.
constexpr size_t kWriteBufferSize = 4096;
constexpr size_t kBodyBlockSize = 4096;

// Writes one line and its CR LF. io_printf's 4096-byte buffer would cut the
// line end off a line of more than 4093 characters and run it into the next
// one; such a line goes out in two writes instead.
ssize_t send_line(BDataIO* stream, const char* line)
{
    size_t length = strlen(line);
    // A line of 4093 characters plus CR LF and the NUL fills 4096 bytes exactly; from 4094
    // characters on, the line goes out in two parts.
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

// A line buffer for kMAX_LINE_LENGTH characters, its CR and the NUL: a
// line that fills it without its LF is too long.
constexpr size_t kLineBuffer = kMAX_LINE_LENGTH + 2;

// The outcome of one read_line call. For anything but Line the receive steps set headError and
// return -1.
enum class LineResult { Line, Ended, TooLong, BadByte };

// Reads one line up to its LF (consumed, not kept) and drops a CR before it.
// Stops at once on a line too long for the buffer, and flags NUL and other
// control bytes (a tab is allowed), so that a line is never cut in two nor
// shortened by a NUL inside it.
LineResult read_line(BDataIO* stream, char* buffer, size_t* length)
{
    size_t stored = 0;
    bool bad = false;
    for (;;) {
        char c;
        // The end of the stream and a read error count the same. Text without its LF is not a
        // line, so length is left unset.
        if (stream->Read(&c, 1) <= 0) {
            buffer[stored] = '\0';
            return LineResult::Ended;
        }
        if (c == '\n')
            break;
        // One byte stays free for the NUL. With 4094 characters and a CR stored the buffer is
        // full, and only the LF may still follow.
        if (stored == kLineBuffer - 1) {
            buffer[stored] = '\0';
            return LineResult::TooLong;
        }
        unsigned char u = static_cast<unsigned char>(c);
        // A bad byte is only flagged, so the line is still consumed up to its LF. A CR passes for
        // now, because it cannot be judged before the next byte is known.
        if ((u < 0x20 && c != '\t' && c != '\r') || u == 0x7f)
            bad = true;
        buffer[stored++] = c;
    }
    // The CR is optional: a line ended by a bare LF is accepted too.
    if (stored > 0 && buffer[stored - 1] == '\r')
        stored--;
    buffer[stored] = '\0';
    *length = stored;
    // 4095 characters ended by a bare LF fit the buffer but are one over the limit, so the length
    // is tested again once a final CR is gone.
    if (stored > kMAX_LINE_LENGTH)
        return LineResult::TooLong;
    // A CR anywhere but at the end is a control byte too.
    if (bad || memchr(buffer, '\r', stored) != nullptr)
        return LineResult::BadByte;
    return LineResult::Line;
}

bool is_token_char(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    // strchr also finds the NUL that ends its set. Without the test for 0, the scan in
    // is_field_line would run past the end of the line.
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           (u != 0 && strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// "name: value", the name a token right before the colon.
bool is_field_line(const char* line)
{
    const char* at = line;
    while (is_token_char(*at))
        at++;
    // An empty name fails, and so does "Host : x", because the scan stops at the blank and not at
    // the colon.
    return at > line && *at == ':';
}

// Stricter than strtoll, which takes signs, leading blanks and trailing text: "+5", " 5", "5a" and
// an empty value are all refused.
bool is_decimal(const char* text)
{
    if (*text == '\0')
        return false;
    for (const char* at = text; *at != '\0'; at++) {
        if (*at < '0' || *at > '9')
            return false;
    }
    return true;
}

} // namespace

HTTPMessage::HTTPMessage()
    : bodyBuffering(false)
    , headError(HeadError::None)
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
    headError = HeadError::None;
    body = nullptr;
    headers.Reset();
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
    // The member is cleared first and the stream deleted last, so BodyDeleting gets a pointer that
    // is still valid to compare with, and nobody can reach the deleted stream through body.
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
    // Lines may still sit in the buffer up to this point, so a failed write can show here for the
    // first time.
    if (buffer.Sync() < 0)
        return -1;
    return int32(count);
}

// A contentLength of 5000000000 does not fit the pump's int32 count and is passed as 0, which
// copies until the body ends.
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
        // Pushes out the tail of the body that has not yet filled a buffer.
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

// Reads straight into startLine, whose 4096 bytes are the size read_line assumes; the two must
// change together. The result counts two bytes for the line end, so "GET / HTTP/1.0" with its 14
// characters gives 16.
int32 HTTPMessage::ReceiveStartLine(BDataIO* stream)
{
    size_t length = 0;
    LineResult result = read_line(stream, startLine, &length);
    // One empty line before the start line is left over from the previous
    // message's end on some peers.
    if (result == LineResult::Line && length == 0)
        result = read_line(stream, startLine, &length);
    switch (result) {
    case LineResult::Line:
        return int32(length + 2);
    case LineResult::Ended:
        headError = HeadError::Ended;
        break;
    case LineResult::TooLong:
        headError = HeadError::StartLineTooLong;
        break;
    case LineResult::BadByte:
        headError = HeadError::BadLine;
        break;
    }
    return -1;
}

// Holds each field in pending until the next line shows that it is not continued, and only then
// adds it to headers. The empty line therefore flushes the last field before it ends the block.
// "Host: a" and the empty line count 9 + 2 = 11 bytes.
int32 HTTPMessage::ReceiveHeaders(BDataIO* stream)
{
    char line[kLineBuffer];
    char pending[kLineBuffer];
    size_t pendingLength = 0;
    int32 count = 0;

    for (;;) {
        size_t length = 0;
        LineResult result = read_line(stream, line, &length);
        if (result != LineResult::Line) {
            headError = result == LineResult::Ended     ? HeadError::Ended
                        : result == LineResult::TooLong ? HeadError::HeaderLineTooLong
                                                        : HeadError::BadLine;
            return -1;
        }
        count += int32(length + 2);
        // Tested after each line, so a peer gets at most one line beyond the limit before the head
        // is refused.
        if (count > kMAX_HEAD_SIZE) {
            headError = HeadError::HeadTooLarge;
            return -1;
        }

        if (length > 0 && (line[0] == ' ' || line[0] == '\t')) {
            // A folded line continues the one before it; joined, it is held
            // to the same limit as any line.
            if (pendingLength == 0 || pendingLength + length - 1 > kMAX_LINE_LENGTH) {
                // With nothing pending, the block began with a continuation line, which has no
                // field to belong to.
                headError = pendingLength == 0 ? HeadError::BadLine : HeadError::HeaderLineTooLong;
                return -1;
            }
            memcpy(pending + pendingLength, line + 1, length - 1);
            pendingLength += length - 1;
            pending[pendingLength] = '\0';
            continue;
        }
        if (pendingLength > 0) {
            headers.AddField(pending, int32(pendingLength));
            pendingLength = 0;
        }
        if (length == 0)
            return count;
        if (!is_field_line(line)) {
            headError = HeadError::BadLine;
            return -1;
        }
        // The extra byte takes the NUL along, so pending is a complete string even if no
        // continuation follows.
        memcpy(pending, line, length + 1);
        pendingLength = length;
    }
}

// Keeps the stream instead of reading it, so the stream has to outlive any use of body.
int32 HTTPMessage::ReceiveBody(BDataIO* stream)
{
    body = stream;
    return 0;
}

// Without a Content-Length nothing is attached and body keeps its value; the caller must then work
// out from the headers where the body ends.
int32 HTTPMessage::ReceiveHeadersAndBody(BDataIO* stream)
{
    int32 count = ReceiveHeaders(stream);
    if (count < 0)
        return -1;
    // Framing fields that two readers could take in two ways would let one
    // message pass for another: refuse them.
    char value[4096];
    if (headers.FindExactField(kHEAD_LENGTH, value, sizeof(value)) == nullptr)
        return count;
    // At most 18 digits keep the value below INT64_MAX, about 9.2e18, so the strtoll below cannot
    // overflow. Leading zeros count towards the 18.
    if (!headers.ExactFieldsAgree(kHEAD_LENGTH) || !is_decimal(value) || strlen(value) > 18 ||
        headers.FindExactField("Transfer-Encoding", nullptr, 0) != nullptr) {
        headError = HeadError::BadFraming;
        return -1;
    }
    contentLength = int64(strtoll(value, nullptr, 10));
    int32 bodyCount = ReceiveBody(stream);
    if (bodyCount < 0)
        return -1;
    return count + bodyCount;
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
    // For "GET /a HTTP/1.1" the three calls take "GET", skip "/a" and take the version. For "GET
    // /a" the last token comes out empty, and waiting for headers would block on a peer that sends
    // none.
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

// Uses version as it stands, so SetVersion has to come first.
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
    // strxcpy returns the place of the NUL it copied, so each piece overwrites the one before's
    // end and carries on. The byte at last stays reserved for the final NUL.
    char* at = strxcpy(startLine, http_find_method(method), size_t(last - startLine));
    at = strxcpy(at, " ", size_t(last - at));
    // URI_to_string needs a buffer of at least 2 bytes.
    if (last - at >= 1)
        at = URI_to_string(uri, at, size_t(last - at) + 1, true);
    at = strxcpy(at, " ", size_t(last - at));
    strxcpy(at, version, size_t(last - at));
}

// Here the version comes out of the line and replaces the member, where the other two overloads
// put the member into the line.
void HTTPRequest::SetRequestLine(const char* line)
{
    strxcpy(startLine, line, sizeof(startLine) - 1);
    char token[16];
    const char* at = get_next_token(token, startLine, sizeof(token), " ", nullptr);
    method = http_find_method(token);
    at = get_next_token(nullptr, at, 0, " ", nullptr);
    get_next_token(version, at, sizeof(version), " ", nullptr);
}

// The version parameter hides the member of that name, which stays unchanged.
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

// Unlike the base class, the count returned leaves the head out.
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
    // A code that is not a number becomes 0 and is no failure here; HTTP_Io::MakeRequest refuses
    // codes outside 100 to 999 itself.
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

// With version "HTTP/1.1", the text "404 Not Found" gives "HTTP/1.1 404 Not Found" and the status
// code 404.
void HTTPResponse::SetStatusLine(const char* text)
{
    snprintf(startLine, sizeof(startLine), "%s %s", version, text);
    char code[16];
    get_next_token(code, text, sizeof(code), " ", nullptr);
    statusCode = int32(strtol(code, nullptr, 10));
}
