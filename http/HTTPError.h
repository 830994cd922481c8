// SPDX-License-Identifier: GPL-3.0-or-later
// What went wrong in the last exchange of a client stream, in a form that
// callers can both act on (the kind, the HTTP status) and show to a person
// (describe_http_error: one line of plain words).
//
// A plain value: copied freely, no ownership, no locking.
#pragma once

#include <cstddef>

#include "support/SupportDefs.h"

enum class HTTPFailure : int32 {
    None,
    BadURL,      // not an http(s) URL with a host, or one the stream cannot send
    Resolve,     // the host name does not resolve
    Refused,     // nothing listens at the host's port
    Unreachable, // no route to the host or its network
    TimedOut,    // connecting, sending or waiting for the reply took too long
    Interrupted, // the calling thread was interrupted
    Connection,  // the connection failed or ended before the reply was complete
    Certificate, // the server's certificate was not trusted
    TLS,         // the TLS handshake failed for another reason
    Proxy,       // the proxy refused the request or the tunnel
    Status,      // the server answered with a status other than 2xx
    NoData,      // 204: the server has nothing for this resource
    Redirect,    // too many redirects, a redirect to plain http, or no usable Location
    Protocol,    // the reply is not well-formed HTTP (a bad chunk size, say)
    Unsupported, // the feature the request needs is not available (no TLS library)
};

struct HTTPError {
    HTTPFailure kind = HTTPFailure::None;
    // The HTTP status for Status and NoData, the proxy's status for Proxy.
    int32 statusCode = 0;
    // The host the failure concerns (the proxy's for Proxy).
    char host[256] = {};
    // The reason phrase for Status; OpenSSL's reason for Certificate and
    // TLS; the system's words for transport failures. May be empty.
    char detail[256] = {};
    // The Retry-After value of a Status failure, as the server sent it;
    // empty when there was none.
    char retryAfter[64] = {};

    bool Failed() const { return kind != HTTPFailure::None; }
};

// Fills `error` (any previous content is replaced); a null text is empty.
void set_http_error(HTTPError* error, HTTPFailure kind, const char* host, const char* detail,
                    int32 statusCode = 0);

// The transport failure a socket status stands for (refused, time-out ...).
HTTPFailure http_failure_from_status(status_t status);

// One line without a final full stop, e.g. "cannot connect to example.org:
// connection refused" or "example.org answered HTTP 404 Not Found". Returns
// `buffer`, always terminated (size > 0).
const char* describe_http_error(const HTTPError& error, char* buffer, size_t size);
