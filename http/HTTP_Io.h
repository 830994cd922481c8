// SPDX-License-Identifier: GPL-3.0-or-later
// A resource on an HTTP server, readable like a file: a positionable
// stream that is set to an http or https URL, tells whether the resource
// exists, its size and type, and delivers its bytes through Read, ReadAt
// and Seek.
//
// Each request goes on a connection of its own unless the stream is given
// a pool of kept connections (UsePool): directly, through an HTTP proxy
// (https through a CONNECT tunnel), to the proxy that UseProxy names or
// else the one the environment names (ProxyEnvironment.h). https runs
// over TLS_IO with the server's certificate verified. The body is read
// straight from the connection, framed by Content-Length, by the chunked
// coding or by the connection's end, and inflated when it is gzip or
// deflate coded and the stream asked for that (SetAcceptCompressed); HEAD,
// 204 and 304 replies have none.
// Redirects are followed (at most kMaxRedirects, never from https to plain
// http); GetURL then names where the resource was found. When a connection
// is lost, the next Read reconnects and asks for the rest from the current
// position with a Range request. The stream never writes.
//
// Only a 2xx reply is the resource: SetTo with checkExists fails on any
// other status, and Read gives -1 for one. LastError tells what went wrong
// in words (HTTPError.h).
//
// Used by one thread at a time. Every call blocks until the network answers
// or the socket time-outs pass (SetTimeouts, default the process-wide ones);
// a call interrupted with suspend_thread/resume_thread fails at once.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http/ChunkedDecoder.h"
#include "http/HTTPError.h"
#include "http/HTTPMessage.h"
#include "http/ProxyEnvironment.h"
#include "http/Socket_IO.h"
#include "support/DataIO.h"

class BodyInflater;
class HTTPConnectionPool;
class TLS_IO;
class WatchedIO;

// Redirects followed for one request before it fails.
inline constexpr int32 kMaxRedirects = 5;
// Interim (1xx) replies skipped before the final one; more is a failure.
inline constexpr int32 kMaxInterimReplies = 5;
// How long a reply's head may take, from the request on.
inline constexpr bigtime_t kHeadTimeLimit = 30000000;

class HTTP_Io : public BPositionIO
{
public:
    HTTP_Io();
    // SetTo's result is not reported: a failed stream stays unset.
    HTTP_Io(const char* url, uint32 openMode, bool checkExists);
    ~HTTP_Io() override;

    // B_OK; B_PERMISSION_DENIED for an open mode other than 0 (read-only);
    // B_BAD_VALUE for a URL that is not "http" or "https", has no host, or
    // holds whitespace or control characters; with checkExists,
    // B_ENTRY_NOT_FOUND when no HEAD exchange with the server (or proxy)
    // completed or its final reply was not 2xx (LastError says which).
    status_t SetTo(const char* url, uint32 openMode, bool checkExists);
    void Unset();
    // An empty (or null) host goes back to the environment's proxy, if any.
    // Takes effect with the next connection.
    void UseProxy(const char* host, uint16 port);
    // For the connections made from now on; 0 waits for ever.
    void SetTimeouts(bigtime_t connectTimeout, bigtime_t receiveTimeout);
    // How long the head of each reply may take (kHeadTimeLimit unless
    // changed; 0: only the time-outs bound it). A peer that sends a byte now
    // and then keeps no call longer than that.
    void SetHeadTimeLimit(bigtime_t limit) { fHeadTimeLimit = limit < 0 ? 0 : limit; }
    // A point in time (system_time()) by which every exchange and read must
    // be done, redirects and reconnections included; 0 for none. A call
    // that would go on past it fails as timed out.
    void SetDeadline(bigtime_t deadline);

    // Connections from now on are taken from the pool when it holds one to
    // the same place, and given back to it when their reply has been read
    // to the end and neither side asked to close (ConnectionPool.h). A
    // request that finds a kept connection closed by the server before any
    // byte of its reply is sent again once on a fresh connection (GET and
    // HEAD only). Null: every request has a connection of its own.
    void UsePool(std::shared_ptr<HTTPConnectionPool> pool);

    // Asks for gzip or deflate (Accept-Encoding) in the requests from now
    // on, and inflates a reply so coded while it is read: Read, Position
    // and ranges then count the inflated bytes, and GetSize knows no length.
    void SetAcceptCompressed(bool accept) { fAcceptCompressed = accept; }
    // The reply being read is inflated.
    bool IsCompressed() const { return fInflater != nullptr; }

    const char* GetURL() const { return url; }
    // True when a HEAD (or earlier) exchange completed, whatever its status.
    bool Exists();

    // What made the last call fail; kind None after a success.
    const HTTPError& LastError() const { return fError; }
    // These run a HEAD exchange when none has taken place yet, and return
    // its failure; B_NO_INIT while unset.
    status_t GetSize(int64* size); // B_BAD_VALUE when no length is known
    status_t GetType(char* type);  // type holds 256 bytes
    status_t GetStatusCode(int32* code);
    status_t GetStatusLine(char* buffer, size_t size);
    // The last response's header lines; 0 or null while unset.
    int32 CountHeaders() const;
    const char* HeaderAt(int32 index) const;
    const char* FindHeader(const char* name, char* value, size_t size) const;

    // Bytes read, 0 at the end, -1 on failure (the next Read resumes from
    // the position reached). After a body of known length has been read to
    // its end, Read gives 0 until Seek moves the position.
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    // SEEK_END counts back from the end (a positive offset). Sends the
    // request for the new position at once. Returns the new position
    // (0 when the server ignored the Range request), or B_BAD_VALUE for a
    // position before the start.
    off_t Seek(off_t offset, uint32 whence) override;
    off_t Position() const override { return position; }

    bool IsReadable() const { return initStatus == B_OK; }
    bool IsWritable() const { return false; }

    virtual void CloseConnection();
    virtual void Init();
    virtual void InitHTTP();
    virtual void InitConnection();
    // Adds the fixed headers of every request: the User-Agent names the
    // program and its version beside the library's token "Netloom".
    virtual void AddHeaders();
    // A further header sent with every request of this stream from now on
    // (HEAD, GET and those after a redirect, not a proxy's CONNECT), after
    // the fixed ones, until ClearExtraHeaders. False, and nothing added,
    // for an empty name or a name or value holding a control character or
    // (in the name) a colon or space.
    bool AddExtraHeader(const char* name, const char* value);
    void ClearExtraHeaders() { fExtraHeaders.clear(); }

    status_t initStatus;
    char* url;
    uint16 port;
    HTTPRequest* request;
    HTTPResponse* response;
    brokenURI* uri;
    int32 statusCode;
    int64 position;
    int32 contentLength;
    char contentType[256];
    TCP_IO* connection;
    char connectedHost[64];
    uint16 connectedPort;
    bool bodyStarted;
    int32 exchangeCount;
    int32 remaining;
    char proxyHost[64];
    uint16 proxyPort;

protected:
    status_t CheckConnection();
    status_t MakeRequest(const char* method, const char* range);
    status_t DoHEAD();
    // HTTP/1.1 without "Connection: close": the connection outlives the body.
    bool IsPersistent() const;
    // B_NO_INIT while unset; a HEAD exchange when none has taken place yet.
    status_t EnsureExchange();

private:
    // What Init, InitConnection, InitHTTP, CloseConnection and Unset do,
    // without the virtual dispatch, for the constructor and destructor.
    void ResetAll();
    void ResetConnection();
    void ResetResource();
    void DropConnection();
    void ReleaseResource();

    // The stream the exchange runs on: TLS over the connection for https.
    BDataIO* Stream() const;
    // MakeRequest, following redirects.
    status_t Exchange(const char* method, const char* range);
    // Moves the stream to the redirect's target; false (error set) when it
    // may not be followed.
    bool FollowRedirect(int32* redirects);
    // Sends the request and reads the final reply's head on the current
    // connection; a failure is recorded but the connection left open.
    status_t SendAndReceive(WatchedIO& watched, bigtime_t headDeadline);
    // The reply has been read to its end: the connection goes back to the
    // pool when it may serve another request, else it is closed.
    void ReleaseConnection();
    // Gives the connection to the pool (the reply is done with it).
    void GiveBack();
    std::string PoolKey() const;
    // The body's bytes as framed (length, chunks, the connection's end).
    ssize_t ReadFramed(void* buffer, size_t size);
    // The body's bytes inflated.
    ssize_t ReadInflated(void* buffer, size_t size);
    // Reads the body of a chunked reply.
    ssize_t ReadChunked(void* buffer, size_t size);
    // Opens the CONNECT tunnel through the proxy to the origin.
    status_t OpenTunnel();
    // Records a failure and returns `status`.
    status_t Fail(HTTPFailure kind, const char* host, const char* detail, status_t status);
    // Records a socket failure (B_OK: the peer's end) of the exchange with
    // host; returns a negative status.
    status_t FailTransport(status_t status, const char* host);
    // Sets url, uri, port and the scheme from newURL; B_BAD_VALUE (nothing
    // changed) when it is not an http or https URL with a host.
    status_t TakeURL(const char* newURL);
    void ClearError() { fError = HTTPError(); }
    // Copies the response's Retry-After into the error of a Status failure.
    void KeepRetryAfter();

    bigtime_t fConnectTimeout;
    bigtime_t fReceiveTimeout;
    bigtime_t fHeadTimeLimit = kHeadTimeLimit;
    bigtime_t fDeadline = 0;
    // The body of known length has been read to its end; Read gives 0
    // until the position is moved.
    bool fBodyDone;
    bool fSecure = false;
    bool fConnectedSecure = false;
    bool fChunked = false;
    bool fNoBody = false;
    ChunkedDecoder fDecoder;
    std::unique_ptr<TLS_IO> fTLS;
    // The proxy of the current connection; host empty for none.
    ProxyRoute fRoute;
    HTTPError fError;
    std::vector<std::pair<std::string, std::string>> fExtraHeaders;
    std::shared_ptr<HTTPConnectionPool> fPool;
    bool fAcceptCompressed = false;
    std::unique_ptr<BodyInflater> fInflater;
    // The connection came from the pool (or served an earlier request).
    bool fConnectionReused = false;
    // CheckConnection opens a fresh connection even when the pool has one.
    bool fFreshOnly = false;
};
