// SPDX-License-Identifier: GPL-3.0-or-later
// A TLS client stream over a connected socket: one more stream under
// HTTP_Io, beside the plain TCP one, on OpenSSL (opened at run time, see
// OpenSSLLibrary.h).
//
// The socket is borrowed and must outlive the stream; its bytes go through
// Socket_IO's own Read and Write, so its time-outs, its interruption by
// suspend_thread/resume_thread and the socket layer's failure injection
// hold for TLS as they do for plain TCP. A failed or timed-out call leaves
// the stream unusable: the caller closes the connection.
//
// The server's certificate chain is verified against the system's trust
// store as OpenSSL finds it by default (so SSL_CERT_FILE and SSL_CERT_DIR
// apply), and its name (or IPv4 address) against the host asked for. There
// is no way to accept a certificate that fails.
//
// Used by one thread at a time.
#pragma once

#include <string>

#include "http/HTTPError.h"
#include "support/DataIO.h"

class Socket_IO;
struct ssl_st;

class TLS_IO : public BDataIO
{
public:
    explicit TLS_IO(Socket_IO* socket);
    ~TLS_IO() override;
    TLS_IO(const TLS_IO&) = delete;
    TLS_IO& operator=(const TLS_IO&) = delete;

    // The handshake with `host` (a name, sent as SNI, or an IPv4 literal)
    // at `port`. B_OK, or a failure described in *error: Certificate with
    // OpenSSL's reason, TLS for a handshake that failed otherwise, a
    // transport kind for the socket's own failures, Unsupported without
    // OpenSSL. The session (or ticket) the server gives is kept for the
    // process, so that the next handshake with the same host and port
    // resumes it instead of running in full.
    [[nodiscard]] status_t Handshake(const char* host, HTTPError* error, uint16 port = 0);
    // The last handshake resumed a kept session.
    bool Resumed() const { return fResumed; }
    // The host and port the session is kept under.
    const std::string& SessionKey() const { return fSessionKey; }

    // Bytes read, 0 at the end of the stream (a close_notify, or the
    // socket's end without one: the HTTP framing tells a cut reply), or a
    // negative status (B_TIMED_OUT, B_INTERRUPTED, the socket's failure,
    // B_IO_ERROR).
    ssize_t Read(void* buffer, size_t size) override;
    // All of `size` written, or a negative status.
    ssize_t Write(const void* buffer, size_t size) override;

    // Called by the stream's BIO for every transfer on the socket.
    ssize_t SocketRead(void* buffer, size_t size);
    ssize_t SocketWrite(const void* buffer, size_t size);
    // The peer has ended the socket (a receive gave 0 bytes).
    bool SocketEnded() const { return fSocketEnded; }

private:
    // The status of a failed SSL call whose result was `result`.
    status_t Failure(int result);

    Socket_IO* fSocket;
    ssl_st* fSSL = nullptr;
    // The socket's failure during the last call, B_OK when it had none.
    status_t fSocketStatus = B_OK;
    bool fSocketEnded = false;
    bool fResumed = false;
    // A TLS failure ended the stream.
    bool fFailed = false;
    std::string fSessionKey;
};
