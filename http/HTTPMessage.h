// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP messages in memory and on the wire: a start line, a protocol
// version, header lines and an optional body stream. HTTPRequest and
// HTTPResponse derive from the abstract HTTPMessage.
//
// A message is written to and read from any BDataIO. Reading goes one byte
// per Read call, so that after the head the stream stands exactly at the
// first body byte. A received head is checked strictly, the same way on the
// server and the client: a line longer than kMAX_LINE_LENGTH, a control
// byte, a header line that is not "name: value", or framing fields that
// disagree (two different Content-Length values, a length that is not a
// number, a length beside a Transfer-Encoding) make the whole message fail
// (headError says why), never a message of a different shape. The message
// classes read no transfer coding themselves: a body is attached as the
// stream it arrives on.
//
// A message is used by one thread at a time. It may be reused for any
// number of exchanges, with InitMessage before each. The body stream and a
// request's reply stream are borrowed (only DeleteMessageBody deletes the
// body); a response owns the page SetHTMLMessage made.
//
// The send and receive operations return the bytes they counted, or -1.
#pragma once

#include "http/FieldList.h"
#include "http/HTTPDefs.h"
#include "http/HTTPUtils.h"
#include "support/DataIO.h"

class HTMLError;
class HTTPResponse;

// The longest header block a received message may have: beyond it a peer
// could make a reader collect lines for ever.
inline constexpr int32 kMAX_HEAD_SIZE = 1 << 20;
// The longest start or header line received, without its CR LF.
inline constexpr size_t kMAX_LINE_LENGTH = 4094;

// Why a message's head could not be received.
enum class HeadError : int32 {
    None,
    Ended,             // the stream ended or failed first
    StartLineTooLong,  // longer than kMAX_LINE_LENGTH
    HeaderLineTooLong, // longer than kMAX_LINE_LENGTH, folded lines joined
    HeadTooLarge,      // more than kMAX_HEAD_SIZE bytes of header lines
    BadLine,           // a control byte, or a header line that is not "name: value"
    BadFraming,        // Content-Length fields that disagree or are not numbers, or
                       // Content-Length beside Transfer-Encoding
};

class HTTPMessage
{
public:
    HTTPMessage();
    virtual ~HTTPMessage();
    HTTPMessage(const HTTPMessage&) = delete;
    HTTPMessage& operator=(const HTTPMessage&) = delete;

    // Empties the start line and the headers, sets the version to
    // "HTTP/1.1", the content length to 0, clears body buffering and forgets
    // (without deleting) the body. The header storage is kept for the next
    // message (FieldList::Reset): a message reused for heads of a similar
    // size receives them without allocating.
    virtual void InitMessage();
    // Start line, headers, empty line, body; simple: the start line alone.
    // Returns head count + body count (the final empty line not counted).
    virtual int32 SendMessage(BDataIO* stream, bool simple = false);
    virtual int32 ReceiveMessage(BDataIO* stream) = 0;
    // The head through a 4096-byte write buffer, normally in one write.
    virtual int32 SendHeaders(BDataIO* stream, bool simple);
    // Copies the body (contentLength bytes, or to its end when 0); never
    // fails: returns the bytes copied.
    virtual int32 SendBody(BDataIO* stream);
    // The start line's length + 2, or -1 at the end of the stream.
    virtual int32 ReceiveStartLine(BDataIO* stream);
    // Header lines up to the empty line, continuation lines joined. The
    // bytes of the header block (each line counted + 2), or -1.
    virtual int32 ReceiveHeaders(BDataIO* stream);
    // Attaches the stream as the body; reads nothing; 0.
    virtual int32 ReceiveBody(BDataIO* stream);

    const char* GetStartLine() const { return startLine; }
    void SetStartLine(const char* text);
    const char* GetVersion() const { return version; }
    void SetVersion(const char* text);

    int32 CountHeaders() const { return headers.CountItems(); }
    const char* HeaderAt(int32 index) const;
    const char* FindHeader(const char* name, char* value, size_t size) const
    {
        return headers.FindField(name, value, size);
    }
    // The field named exactly `name` (FieldList::FindExactField).
    const char* FindExactHeader(const char* name, char* value, size_t size,
                                int32* count = nullptr) const
    {
        return headers.FindExactField(name, value, size, count);
    }
    bool AddHeader(const char* name, const char* value) { return headers.AddField(name, value); }
    bool AddHeader(const char* line) { return headers.AddField(line, -1); }
    bool RemoveHeaderByName(const char* name) { return headers.RemoveFieldByName(name); }
    bool RemoveHeader(const char* line) { return headers.RemoveField(line); }
    void FreeHeaders() { headers.MakeEmpty(); }

    int64 GetContentLength() const { return contentLength; }
    void SetContentLength(int64 length) { contentLength = length; }
    BDataIO* GetMessageBody() const { return body; }
    // Does not delete a previous body.
    void SetMessageBody(BDataIO* stream) { body = stream; }
    // Deletes the body and clears it: B_OK; -1 without a body.
    status_t DeleteMessageBody();
    void SetBodyBuffering(bool buffering) { bodyBuffering = buffering; }

    char startLine[4096];
    char version[16];
    bool bodyBuffering;
    // Why the last ReceiveMessage failed; None after a success.
    HeadError headError;
    FieldList headers;
    int64 contentLength;
    BDataIO* body;

protected:
    // Told just before DeleteMessageBody deletes the body, so that another
    // owner of the same stream forgets it.
    virtual void BodyDeleting(BDataIO* body);
    // Reads the headers and, with a Content-Length, its value and the body.
    int32 ReceiveHeadersAndBody(BDataIO* stream);
};

class HTTPRequest : public HTTPMessage
{
public:
    HTTPRequest();

    // Start line; without a version (a request of the oldest form) no
    // headers are read.
    int32 ReceiveMessage(BDataIO* stream) override;
    // Sends response on replyIO: the body alone when this request had no
    // version. SendMessage's result; -1 without a reply stream.
    virtual int32 SendReply(HTTPResponse* response);

    http_method GetMethod() const { return method; }
    // "name target version"; method from the name.
    void SetRequestLine(const char* methodName, const char* target);
    // "name full-URI version".
    void SetRequestLine(http_method method, const brokenURI* uri);
    // Stores the line and reads method and version back out of it.
    void SetRequestLine(const char* line);
    // The three tokens of the start line, into 16, 4096 and 16 bytes.
    void GetRequestLine(char* methodName, char* target, char* version) const;
    // Splits the start line's request target into uri.
    void ParseURI(brokenURI* uri) const;

    const char* GetRemoteHost() const { return remoteHost; }
    void SetRemoteHost(const char* host);
    uint16 GetPort() const { return port; }
    void SetPort(uint16 port) { this->port = port; }
    BDataIO* GetReplyIO() const { return replyIO; }
    void SetReplyIO(BDataIO* stream) { replyIO = stream; }

    http_method method;
    BDataIO* replyIO;
    uint16 port;
    char remoteHost[64];
};

class HTTPResponse : public HTTPMessage
{
public:
    HTTPResponse();
    ~HTTPResponse() override;

    // Simple: the body alone, no status line. Returns the body's count.
    int32 SendMessage(BDataIO* stream, bool simple = false) override;
    // Status line (version and code taken out of it), headers, and with a
    // Content-Length its value and the stream as body.
    int32 ReceiveMessage(BDataIO* stream) override;

    int32 GetStatusCode() const { return statusCode; }
    // "version code reason".
    void SetStatusLine(int32 code);
    // "version text"; the code from the text's first token.
    void SetStatusLine(const char* text);
    // Status line for code and, with a message (or for codes of 400 and
    // above), an HTML page as the body with Content-Length and Content-Type
    // headers. The page, owned by the response, or null. The message is put
    // into the page as it is: a caller escapes text from outside first.
    HTMLError* SetHTMLMessage(int32 code, const char* message);

    int32 statusCode;
    HTMLError* htmlBody;

protected:
    void BodyDeleting(BDataIO* body) override;
};
