// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/TLS_IO.h"
#include "locale/Translate.h"

#include <arpa/inet.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "http/HTTPUtils.h"
#include "http/OpenSSLLibrary.h"
#include "http/Socket_IO.h"

namespace
{

// The trust store is read when a context is made; one context serves every
// connection of the process until the variables that name the store change
// (tests bring a throw-away CA through SSL_CERT_FILE). A connection keeps
// its own reference to the context it was made with, so a replaced one is
// freed only when its last connection goes.
class SharedContext
{
public:
    SSL_CTX* Get(const OpenSSLLibrary& ssl)
    {
        std::lock_guard lock(fMutex);
        std::string file = env("SSL_CERT_FILE");
        std::string dir = env("SSL_CERT_DIR");
        if (fContext != nullptr && file == fFile && dir == fDir)
            return fContext;
        SSL_CTX* context = ssl.ctx_new(ssl.client_method());
        if (context == nullptr)
            return nullptr;
        ssl.ctx_set_default_verify_paths(context);
        ssl.ctx_set_verify(context, SSL_VERIFY_PEER, nullptr);
        ssl.ctx_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
        // Many servers end a reply delimited by the connection's end without
        // a close_notify; the HTTP framing, not TLS, tells a cut reply.
        ssl.ctx_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Records are taken from the socket as many at a time as have
        // arrived, instead of one receive for each record's header and one
        // for its body.
        ssl.ctx_ctrl(context, SSL_CTRL_SET_READ_AHEAD, 1, nullptr);
        // Sessions are asked to be kept for resumption; this cache keeps
        // them, keyed by the host they were verified for.
        ssl.ctx_ctrl(context, SSL_CTRL_SET_SESS_CACHE_MODE,
                     SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE, nullptr);
        ssl.sess_set_new_cb(context, new_session);
        if (fContext != nullptr)
            ssl.ctx_free(fContext);
        DropSessions(ssl);
        fContext = context;
        fFile = file;
        fDir = dir;
        return fContext;
    }

    // Gives the session kept for `key` to the connection, if there is one.
    void ResumeInto(const OpenSSLLibrary& ssl, SSL* connection, const std::string& key)
    {
        std::lock_guard lock(fMutex);
        auto found = fSessions.find(key);
        if (found != fSessions.end())
            ssl.set_session(connection, found->second);
    }

    // Keeps `session` (whose reference it takes over) for `key`.
    void Keep(const OpenSSLLibrary& ssl, const std::string& key, SSL_SESSION* session)
    {
        std::lock_guard lock(fMutex);
        if (fSessions.size() >= kMaxSessions && fSessions.count(key) == 0)
            DropSessions(ssl);
        SSL_SESSION*& slot = fSessions[key];
        if (slot != nullptr)
            ssl.session_free(slot);
        slot = session;
    }

private:
    static constexpr size_t kMaxSessions = 32;

    // OpenSSL's word that the server gave a session; 1: it is ours now.
    static int new_session(SSL* connection, SSL_SESSION* session);

    void DropSessions(const OpenSSLLibrary& ssl)
    {
        for (auto& [key, session] : fSessions)
            ssl.session_free(session);
        fSessions.clear();
    }

    static std::string env(const char* name)
    {
        const char* value = getenv(name);
        return value != nullptr ? value : "";
    }

    std::mutex fMutex;
    SSL_CTX* fContext = nullptr;
    std::string fFile;
    std::string fDir;
    std::map<std::string, SSL_SESSION*> fSessions;
};

SharedContext& shared_context()
{
    // Never destroyed: a thread may still be connecting at the process's end.
    static SharedContext* const context = new SharedContext;
    return *context;
}

int SharedContext::new_session(SSL* connection, SSL_SESSION* session)
{
    const OpenSSLLibrary& ssl = *openssl_library();
    auto* stream = static_cast<TLS_IO*>(ssl.get_ex_data(connection, 0));
    if (stream == nullptr)
        return 0;
    shared_context().Keep(ssl, stream->SessionKey(), session);
    return 1;
}

TLS_IO* owner(const OpenSSLLibrary& ssl, BIO* bio)
{
    return static_cast<TLS_IO*>(ssl.bio_get_data(bio));
}

int bio_write(BIO* bio, const char* data, int length)
{
    const OpenSSLLibrary& ssl = *openssl_library();
    ssl.bio_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
    ssize_t sent = owner(ssl, bio)->SocketWrite(data, size_t(length));
    return sent < 0 ? -1 : int(sent);
}

int bio_read(BIO* bio, char* data, int length)
{
    const OpenSSLLibrary& ssl = *openssl_library();
    ssl.bio_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
    ssize_t received = owner(ssl, bio)->SocketRead(data, size_t(length));
    return received < 0 ? -1 : int(received);
}

long bio_ctrl(BIO* bio, int command, long, void*)
{
    switch (command) {
    case BIO_CTRL_FLUSH:
        // The socket writes at once: there is nothing to flush.
        return 1;
    case BIO_CTRL_EOF:
        // OpenSSL asks this when a read gave nothing: only a socket known
        // to have ended lets SSL_OP_IGNORE_UNEXPECTED_EOF take a missing
        // close_notify as the end of the stream.
        return owner(*openssl_library(), bio)->SocketEnded() ? 1 : 0;
    default:
        // Nothing else a socket BIO answers applies.
        return 0;
    }
}

// The BIO type that moves TLS records through TLS_IO's socket calls, made
// once per process.
BIO_METHOD* socket_method(const OpenSSLLibrary& ssl)
{
    static BIO_METHOD* const method = [&ssl]() -> BIO_METHOD* {
        BIO_METHOD* made =
            ssl.bio_meth_new(ssl.bio_get_new_index() | BIO_TYPE_SOURCE_SINK, "nimbolo socket");
        if (made == nullptr)
            return nullptr;
        ssl.bio_meth_set_write(made, bio_write);
        ssl.bio_meth_set_read(made, bio_read);
        ssl.bio_meth_set_ctrl(made, bio_ctrl);
        return made;
    }();
    return method;
}

bool is_ipv4_literal(const char* host)
{
    in_addr address;
    return inet_pton(AF_INET, host, &address) == 1;
}

// OpenSSL's words for the oldest error on the thread's queue, or `fallback`.
void queue_reason(const OpenSSLLibrary& ssl, const char* fallback, char* out, size_t size)
{
    unsigned long code = ssl.err_get();
    const char* reason = code != 0 ? ssl.err_reason(code) : nullptr;
    strxcpy(out, reason != nullptr ? reason : fallback, size - 1);
    ssl.err_clear();
}

} // namespace

TLS_IO::TLS_IO(Socket_IO* socket)
    : fSocket(socket)
{
}

TLS_IO::~TLS_IO()
{
    // No close_notify: the reply has been read or is abandoned, and a send
    // here could wait for the socket's whole time-out. Unless the socket
    // failed, the end counts as an orderly one, so that OpenSSL keeps the
    // session resumable instead of discarding it as if cut by an attack.
    if (fSSL == nullptr)
        return;
    const OpenSSLLibrary& ssl = *openssl_library();
    if (fSocketStatus == B_OK && !fFailed)
        ssl.set_shutdown(fSSL, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
    ssl.ssl_free(fSSL);
}

ssize_t TLS_IO::SocketRead(void* buffer, size_t size)
{
    ssize_t received = fSocket->Read(buffer, size);
    if (received < 0)
        fSocketStatus = status_t(received);
    else if (received == 0 && size > 0)
        fSocketEnded = true;
    return received;
}

ssize_t TLS_IO::SocketWrite(const void* buffer, size_t size)
{
    ssize_t sent = fSocket->Write(buffer, size);
    if (sent < 0)
        fSocketStatus = status_t(sent);
    return sent;
}

status_t TLS_IO::Handshake(const char* host, HTTPError* error, uint16 port)
{
    const OpenSSLLibrary* ssl = openssl_library();
    if (ssl == nullptr) {
        set_http_error(error, HTTPFailure::Unsupported, host,
                       "OpenSSL (libssl.so.3) is not installed");
        return B_UNSUPPORTED;
    }
    SSL_CTX* context = shared_context().Get(*ssl);
    BIO_METHOD* method = socket_method(*ssl);
    if (context == nullptr || method == nullptr || fSSL != nullptr) {
        set_http_error(error, HTTPFailure::TLS, host, _("cannot set up TLS"));
        return B_ERROR;
    }
    ssl->err_clear();
    fSSL = ssl->ssl_new(context);
    BIO* bio = fSSL != nullptr ? ssl->bio_new(method) : nullptr;
    if (bio == nullptr) {
        set_http_error(error, HTTPFailure::TLS, host, _("cannot set up TLS"));
        return B_NO_MEMORY;
    }
    ssl->bio_set_data(bio, this);
    ssl->bio_set_init(bio, 1);
    ssl->set_bio(fSSL, bio, bio);
    fSessionKey = std::string(host) + ":" + std::to_string(port);
    ssl->set_ex_data(fSSL, 0, this);

    bool named = !is_ipv4_literal(host);
    bool checked = named ? ssl->ssl_ctrl(fSSL, SSL_CTRL_SET_TLSEXT_HOSTNAME,
                                         TLSEXT_NAMETYPE_host_name, const_cast<char*>(host)) == 1 &&
                               ssl->set1_host(fSSL, host) == 1
                         : ssl->param_set1_ip_asc(ssl->get0_param(fSSL), host) == 1;
    if (!checked) {
        set_http_error(error, HTTPFailure::TLS, host, _("cannot check the server's name"));
        return B_BAD_VALUE;
    }

    // Only a session verified for this very name is offered back.
    shared_context().ResumeInto(*ssl, fSSL, fSessionKey);
    fSocketStatus = B_OK;
    int result = ssl->connect(fSSL);
    if (result == 1) {
        fResumed = ssl->session_reused(fSSL) == 1;
        return B_OK;
    }
    fFailed = true;

    long verified = ssl->get_verify_result(fSSL);
    if (verified != X509_V_OK) {
        set_http_error(error, HTTPFailure::Certificate, host, ssl->verify_error_string(verified));
        ssl->err_clear();
        return B_NOT_ALLOWED;
    }
    if (fSocketStatus != B_OK) {
        status_t status = fSocketStatus;
        set_http_error(error, http_failure_from_status(status), host, "");
        ssl->err_clear();
        return status;
    }
    char reason[256];
    queue_reason(*ssl, _("the server ended the connection during the handshake"), reason,
                 sizeof(reason));
    set_http_error(error, HTTPFailure::TLS, host, reason);
    return B_IO_ERROR;
}

status_t TLS_IO::Failure(int result)
{
    const OpenSSLLibrary& ssl = *openssl_library();
    int kind = ssl.get_error(fSSL, result);
    ssl.err_clear();
    if (fSocketStatus != B_OK)
        return fSocketStatus;
    if (kind == SSL_ERROR_ZERO_RETURN)
        return B_OK;
    fFailed = true;
    return B_IO_ERROR;
}

ssize_t TLS_IO::Read(void* buffer, size_t size)
{
    if (fSSL == nullptr)
        return B_NO_INIT;
    if (size == 0)
        return 0;
    const OpenSSLLibrary& ssl = *openssl_library();
    fSocketStatus = B_OK;
    char* data = static_cast<char*>(buffer);
    int wanted = size > size_t(INT_MAX) ? INT_MAX : int(size);
    int received = ssl.read(fSSL, data, wanted);
    if (received <= 0)
        return Failure(received);
    // A read gives one record at most; the records that have already
    // arrived fill the rest of the buffer (a record only partly arrived is
    // waited for, as the next Read would).
    int total = received;
    while (total < wanted && ssl.has_pending(fSSL) == 1) {
        received = ssl.read(fSSL, data + total, wanted - total);
        if (received <= 0)
            break;
        total += received;
    }
    return total;
}

ssize_t TLS_IO::Write(const void* buffer, size_t size)
{
    if (fSSL == nullptr)
        return B_NO_INIT;
    if (size == 0)
        return 0;
    fSocketStatus = B_OK;
    int length = size > size_t(INT_MAX) ? INT_MAX : int(size);
    int sent = openssl_library()->write(fSSL, buffer, length);
    if (sent > 0)
        return sent;
    status_t status = Failure(sent);
    return status == B_OK ? B_IO_ERROR : status;
}
