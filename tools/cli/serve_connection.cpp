// SPDX-License-Identifier: GPL-3.0-or-later
#include "serve_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include "locale/Translate.h"

namespace
{

constexpr int32 kMaxHeaderLines = 100;
constexpr size_t kMaxRequestLine = 4094; // a longer one arrives cut at 4095
constexpr size_t kMaxDrained = 256 * 1024;
// A parse of an unfinished head is repeated once this much more has
// arrived (or the buffered bytes have doubled, or a blank line has come):
// a peer sending its head a few bytes at a time costs a bounded number of
// parses, not one per byte.
constexpr size_t kReparseStep = 1024;
constexpr size_t kMaxSendfile = 0x7ffff000; // the most one sendfile moves
// What a client refused for want of room is told to wait, in seconds.
constexpr char kRetryAfterSeconds[] = "1";

// The buffered bytes as the stream the message classes read a head from.
class BufferReader : public BDataIO
{
public:
    BufferReader(const char* data, size_t size)
        : fData(data)
        , fSize(size)
    {
    }
    ssize_t Read(void* buffer, size_t size) override
    {
        size_t n = std::min(size, fSize - fTaken);
        memcpy(buffer, fData + fTaken, n);
        fTaken += n;
        return ssize_t(n);
    }
    ssize_t Write(const void*, size_t) override { return B_NOT_ALLOWED; }
    size_t Taken() const { return fTaken; }

private:
    const char* fData;
    size_t fSize;
    size_t fTaken = 0;
};

bool is_version(const char* version)
{
    return strcmp(version, "HTTP/1.1") == 0 || strcmp(version, "HTTP/1.0") == 0;
}

bool would_block(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Reads what the socket holds now, at most kMaxDrained bytes, into the
// scratch buffer; false when the peer has closed or failed.
bool drain_input(int socket, char* scratch, size_t size)
{
    size_t drained = 0;
    while (drained < kMaxDrained) {
        ssize_t n = recv(socket, scratch, size, MSG_DONTWAIT);
        if (n > 0) {
            drained += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && would_block(errno);
    }
    return true;
}

} // namespace

void ServeContext::Tick()
{
    now = system_time();
    time_t second = time(nullptr);
    if (second == dateSecond)
        return;
    dateSecond = second;
    tm parts;
    if (gmtime_r(&second, &parts) == nullptr ||
        strftime_l(date, sizeof(date), kHTTP_DATE, &parts, c_locale()) == 0)
        date[0] = '\0';
}

void ServeConnection::Open(int socket, const ServeContext& context)
{
    fSocket = socket;
    fInputEnd = 0;
    fConsumed = 0;
    fEnded = false;
    fReply.Reset();
    // A fresh connection waits for its first head: it may be chosen as the
    // longest waiting, never as an idle one.
    WaitForHead(context);
    fPhase = Phase::Head;
}

void ServeConnection::Close()
{
    fReply.CloseFile();
    if (fSocket >= 0)
        close(fSocket);
    fSocket = -1;
    fPhase = Phase::Closed;
}

void ServeConnection::WaitForHead(const ServeContext& context)
{
    fPhase = fInputEnd > 0 ? Phase::Head : Phase::Idle;
    fSince = context.now;
    fDeadline = context.now + context.limits.headArrival;
    fWait = Wait::Input;
    fTried = 0;
}

void ServeConnection::OnInput(ServeContext& context)
{
    if (fPhase == Phase::Lingering) {
        Drain(context);
        return;
    }
    if (fPhase != Phase::Head && fPhase != Phase::Idle)
        return;
    // One read per wake-up: the poll is level-triggered, so bytes left in
    // the socket wake the loop again, and a short read saves the read that
    // would only say there is nothing more.
    ssize_t n = recv(fSocket, fInput + fInputEnd, sizeof(fInput) - fInputEnd, 0);
    if (n > 0) {
        // The first byte of a head ends a kept-alive connection's idleness.
        if (fPhase == Phase::Idle) {
            fPhase = Phase::Head;
            fSince = context.now;
        }
        fInputEnd += size_t(n);
    } else if (n == 0 || (!would_block(errno) && errno != EINTR)) {
        fEnded = true;
    } else {
        return;
    }
    HandleHeads(context);
}

void ServeConnection::OnOutput(ServeContext& context)
{
    if (fPhase != Phase::Answering)
        return;
    Send(context);
    if (fPhase == Phase::Head || fPhase == Phase::Idle)
        HandleHeads(context);
}

void ServeConnection::OnDeadline(ServeContext& context)
{
    // A head that began and did not end in time gets its answer; a
    // connection that sent nothing, a stalled answer, or a linger ends.
    if ((fPhase == Phase::Head || fPhase == Phase::Idle) && fInputEnd > 0)
        Refusal(context, HeadError::Ended, false);
    else
        Close();
}

bool ServeConnection::WorthParsing() const
{
    if (fEnded || fInputEnd == sizeof(fInput) || fTried == 0)
        return true;
    size_t grown = fInputEnd - fTried;
    if (grown >= kReparseStep || grown >= fTried)
        return true;
    // A blank line may end the head; it can begin in the bytes before.
    size_t from = fTried >= 2 ? fTried - 2 : 0;
    for (size_t i = from; i + 1 < fInputEnd; i++) {
        if (fInput[i] == '\n' &&
            (fInput[i + 1] == '\n' ||
             (fInput[i + 1] == '\r' && i + 2 < fInputEnd && fInput[i + 2] == '\n')))
            return true;
    }
    return false;
}

void ServeConnection::HandleHeads(ServeContext& context)
{
    while (fPhase == Phase::Head || fPhase == Phase::Idle) {
        if (fInputEnd == 0) {
            // Nothing at all: the peer closed an idle connection.
            if (fEnded)
                Close();
            return;
        }
        if (!WorthParsing())
            return;
        fRequest.InitMessage();
        BufferReader reader(fInput, fInputEnd);
        int32 received = fRequest.ReceiveMessage(&reader);
        if (received < 0) {
            // The head asks for more than the buffer holds: too large.
            bool tooLarge = fRequest.headError == HeadError::Ended && fInputEnd == sizeof(fInput);
            if (fRequest.headError == HeadError::Ended && !fEnded && !tooLarge) {
                fTried = fInputEnd;
                return;
            }
            Refusal(context, fRequest.headError, tooLarge);
            return;
        }
        fConsumed = reader.Taken();
        Answer(context);
    }
}

void ServeConnection::Answer(ServeContext& context)
{
    fPhase = Phase::Answering;
    fSince = context.now;
    RequestLine line;
    split_request_line(fRequest.GetStartLine(), &line);
    bool simple = line.version[0] == '\0';
    bool headOnly = fRequest.GetMethod() == METHOD_HEAD;
    fSimple = simple;

    fReply.Reset();
    if (simple && (fRequest.GetMethod() != METHOD_GET || line.target[0] != '/')) {
        fSimple = false;
        fReply.SetError(kHTTP_Bad_Request, "Malformed request line", false);
    } else if (strlen(fRequest.GetStartLine()) > kMaxRequestLine) {
        fSimple = false;
        fReply.SetError(kHTTP_URI_Too_Long, "Request line too long", false);
    } else if (line.tokens > 3) {
        fSimple = false;
        fReply.SetError(kHTTP_Bad_Request, "Malformed request line", false);
    } else if (!simple && line.methodCut) {
        // No method this server knows is that long.
        fReply.SetError(kHTTP_Not_Implemented,
                        std::string("Method not implemented: ") + line.method + "...", false);
    } else if (!simple && !is_version(line.version)) {
        fReply.SetError(kHTTP_Bad_Request, "Unsupported protocol version", false);
    } else if (fRequest.CountHeaders() > kMaxHeaderLines) {
        fReply.SetError(kHTTP_Bad_Request, "Too many header lines", false);
    } else if (fRequest.GetMethod() != METHOD_GET && fRequest.GetMethod() != METHOD_HEAD) {
        fReply.SetError(kHTTP_Not_Implemented,
                        std::string("Method not implemented: ") + line.method, false);
    } else {
        route(fRequest, line, *context.config, &fReply);
    }

    char value[4096];
    bool hasBody =
        (find_header(fRequest, kHEAD_LENGTH, value, sizeof(value)) && strcmp(value, "0") != 0) ||
        find_header(fRequest, "Transfer-Encoding", value, sizeof(value));
    bool clientCloses = find_header(fRequest, kHEAD_CONNECTION, value, sizeof(value)) &&
                        strcasecmp(value, "close") == 0;
    // A request body is never read, so a connection that carried one
    // cannot be trusted for the next request.
    if (simple || strcmp(line.version, "HTTP/1.1") != 0 || clientCloses || hasBody ||
        context.stopping)
        fReply.keepAlive = false;

    fHeadLength = 0;
    if (!fSimple) {
        fHeadLength = format_head(fReply, context.date, fHead, sizeof(fHead));
        if (fHeadLength == 0) {
            Close();
            return;
        }
    }
    fHeadSent = 0;
    fPageSent = 0;
    fBodyLeft = fReply.length;
    if (headOnly) {
        fReply.CloseFile();
        fReply.page.clear();
        fBodyLeft = 0;
    }
    fDeadline = context.now + context.limits.send;
    Send(context);
}

void ServeConnection::Refusal(ServeContext& context, HeadError error, bool tooLarge)
{
    fPhase = Phase::Answering;
    fSince = context.now;
    fReply.Reset();
    refuse_head(error, tooLarge, &fReply);
    fSimple = false;
    fHeadLength = format_head(fReply, context.date, fHead, sizeof(fHead));
    fHeadSent = 0;
    fPageSent = 0;
    fBodyLeft = fReply.length;
    fDeadline = context.now + context.limits.send;
    Send(context);
}

void ServeConnection::Send(ServeContext& context)
{
    bool progress = false;
    const std::string& page = fReply.page;
    bool file = fReply.fileFd >= 0 && fBodyLeft > 0;
    // The head and a page leave in one write; before a file the head waits
    // (MSG_MORE) to leave in one segment with the file's first bytes.
    while (fHeadSent < fHeadLength || (!file && fPageSent < page.size() && fBodyLeft > 0)) {
        iovec parts[2];
        int count = 0;
        if (fHeadSent < fHeadLength)
            parts[count++] = {fHead + fHeadSent, fHeadLength - fHeadSent};
        if (!file && fBodyLeft > 0 && fPageSent < page.size())
            parts[count++] = {const_cast<char*>(page.data()) + fPageSent, page.size() - fPageSent};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        ssize_t sent = sendmsg(fSocket, &message, MSG_NOSIGNAL | (file ? MSG_MORE : 0));
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (would_block(errno))
                break;
            Close();
            return;
        }
        progress = true;
        size_t n = size_t(sent);
        size_t head = std::min(n, fHeadLength - fHeadSent);
        fHeadSent += head;
        fPageSent += n - head;
    }
    bool blocked = fHeadSent < fHeadLength || (!file && fBodyLeft > 0 && fPageSent < page.size());
    while (!blocked && file && fBodyLeft > 0) {
        off_t offset = off_t(fReply.offset);
        size_t chunk = size_t(std::min<int64>(fBodyLeft, int64(kMaxSendfile)));
        ssize_t sent = sendfile(fSocket, fReply.fileFd, &offset, chunk);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (would_block(errno)) {
                blocked = true;
                break;
            }
            Close();
            return;
        }
        if (sent == 0) {
            // The file was cut short: the client would wait for bytes that
            // never come.
            Close();
            return;
        }
        progress = true;
        fReply.offset = offset;
        fBodyLeft -= sent;
    }
    if (blocked) {
        fWait = Wait::Output;
        if (progress)
            fDeadline = context.now + context.limits.send;
        return;
    }
    EndAnswer(context);
}

void ServeConnection::EndAnswer(ServeContext& context)
{
    fReply.CloseFile();
    if (!fReply.keepAlive || context.stopping) {
        StartLinger(context);
        return;
    }
    // Bytes behind the head are the next request's beginning.
    memmove(fInput, fInput + fConsumed, fInputEnd - fConsumed);
    fInputEnd -= fConsumed;
    fConsumed = 0;
    WaitForHead(context);
}

// Ends the sending side and reads what the peer still sends, for a moment:
// closing with unread input would reset the connection and could destroy
// the reply before the peer has read it.
void ServeConnection::StartLinger(ServeContext& context)
{
    shutdown(fSocket, SHUT_WR);
    fPhase = Phase::Lingering;
    fSince = context.now;
    fWait = Wait::Input;
    fDrained = 0;
    fDeadline = context.now + context.limits.linger;
    Drain(context);
}

void ServeConnection::Drain(ServeContext& context)
{
    while (fDrained < kMaxDrained) {
        ssize_t n = recv(fSocket, fInput, sizeof(fInput), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && would_block(errno))
            return;
        if (n <= 0)
            break;
        fDrained += size_t(n);
        fDeadline = context.now + context.limits.linger;
    }
    Close();
}

void ServeConnection::Refuse(int socket, const ServeContext& context)
{
    // The request that came with the connection is read first: closing a
    // socket with unread input resets it, and the reset can destroy the
    // 503 before the client has read it.
    char input[4096];
    (void)drain_input(socket, input, sizeof(input));
    Reply reply;
    reply.SetError(kHTTP_Service_Unavailable, "Too many connections", false);
    reply.AddHeader("Retry-After", kRetryAfterSeconds);
    char head[1024];
    size_t length = format_head(reply, context.date, head, sizeof(head));
    // A socket whose answer has not begun takes this at once; no lingering
    // on the loop's thread.
    iovec parts[2] = {{head, length}, {const_cast<char*>(reply.page.data()), reply.page.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    (void)sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    close(socket);
}

void ServeConnection::Shed(const ServeContext& context)
{
    if (fPhase == Phase::Head) {
        // It may have sent a whole request by now: it gets the 503.
        int socket = fSocket;
        fSocket = -1;
        fReply.CloseFile();
        fPhase = Phase::Closed;
        Refuse(socket, context);
        return;
    }
    // Idle or lingering: the answers went out before any unread input.
    (void)drain_input(fSocket, fInput, sizeof(fInput));
    Close();
}

bool ServeConnection::HasUnreadInput() const
{
    char byte;
    return recv(fSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}
