// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HTTPError.h"
#include "locale/Translate.h"

#include <cerrno>
#include <cstdio>

#include "http/HTTPUtils.h"

// Records a failed exchange in an HTTPError and turns that record into one line of text. A socket
// status is first mapped to a kind by http_failure_from_status; set_http_error then stores the
// kind with host, detail and status, and describe_http_error picks the sentence by kind. Storing
// also clears retryAfter, so a caller that has such a value must fill it in afterwards.
void set_http_error(HTTPError* error, HTTPFailure kind, const char* host, const char* detail,
                    int32 statusCode)
{
    error->kind = kind;
    error->statusCode = statusCode;
    // At most 255 characters are kept, leaving the last byte for the NUL. A null host becomes
    // empty, which describe_http_error shows as "the server".
    strxcpy(error->host, host != nullptr ? host : "", sizeof(error->host) - 1);
    strxcpy(error->detail, detail != nullptr ? detail : "", sizeof(error->detail) - 1);
    error->retryAfter[0] = '\0';
}

// Yields only transport kinds. Certificate, TLS, Proxy, Status and the other kinds that depend on
// the exchange itself must be set by the caller directly.
HTTPFailure http_failure_from_status(status_t status)
{
    switch (status) {
    case B_OK:
        return HTTPFailure::None;
    case B_TIMED_OUT:
        return HTTPFailure::TimedOut;
    case B_INTERRUPTED:
        return HTTPFailure::Interrupted;
    case B_POSIX_ERROR_BASE + ECONNREFUSED:
        return HTTPFailure::Refused;
    case B_POSIX_ERROR_BASE + ENETUNREACH:
    case B_POSIX_ERROR_BASE + EHOSTUNREACH:
    case B_POSIX_ERROR_BASE + ENETDOWN:
    case B_POSIX_ERROR_BASE + EHOSTDOWN:
        return HTTPFailure::Unreachable;
    default:
        // Socket_IO::Connect reports a name that does not resolve by the
        // resolver's own (positive) error number.
        return status > 0 ? HTTPFailure::Resolve : HTTPFailure::Connection;
    }
}

const char* describe_http_error(const HTTPError& error, char* buffer, size_t size)
{
    // With no room even for a NUL, the buffer is returned untouched.
    if (size == 0)
        return buffer;
    const char* host = error.host[0] != '\0' ? error.host : _("the server");
    const char* detail = error.detail;
    // " (detail)" when there is one, for the forms that add it at the end.
    char extra[sizeof(error.detail) + 4] = "";
    // The longest detail is 255 characters; with the space, two parentheses and NUL that makes 259
    // bytes, within the 260 of extra.
    if (detail[0] != '\0')
        snprintf(extra, sizeof(extra), " (%s)", detail);

    // The texts are translated format strings, so a translation must keep the same conversions in
    // the same order. There is no default branch: a new kind needs its own case to put anything in
    // the buffer.
    switch (error.kind) {
    case HTTPFailure::None:
        snprintf(buffer, size, "%s", _("no error"));
        break;
    case HTTPFailure::BadURL:
        snprintf(buffer, size, _("not an http or https URL with a host%s"), extra);
        break;
    case HTTPFailure::Resolve:
        snprintf(buffer, size, _("cannot resolve the host name %s%s"), host, extra);
        break;
    case HTTPFailure::Refused:
        snprintf(buffer, size, _("cannot connect to %s: connection refused"), host);
        break;
    case HTTPFailure::Unreachable:
        snprintf(buffer, size, _("cannot connect to %s: host or network unreachable"), host);
        break;
    case HTTPFailure::TimedOut:
        snprintf(buffer, size, _("%s did not answer in time%s"), host, extra);
        break;
    case HTTPFailure::Interrupted:
        snprintf(buffer, size, _("the exchange with %s was interrupted"), host);
        break;
    case HTTPFailure::Connection:
        snprintf(buffer, size, _("the connection to %s failed%s"), host, extra);
        break;
    case HTTPFailure::Certificate:
        snprintf(buffer, size, _("the certificate of %s is not trusted%s"), host, extra);
        break;
    case HTTPFailure::TLS:
        snprintf(buffer, size, _("no secure connection to %s%s"), host, extra);
        break;
    case HTTPFailure::Proxy:
        // A status means the proxy did reply: 407 with detail "Denied" ends in "HTTP 407 Denied".
        // With 0 there is no code to show, and the detail goes in parentheses instead.
        if (error.statusCode != 0)
            snprintf(buffer, size, _("the proxy %s refused the request: HTTP %ld%s%s"), host,
                     long(error.statusCode), detail[0] != '\0' ? " " : "", detail);
        else
            snprintf(buffer, size, _("the proxy %s failed%s"), host, extra);
        break;
    case HTTPFailure::Status:
        // The separating space is passed as an argument of its own, so an empty detail leaves no
        // blank at the end: "HTTP 404".
        snprintf(buffer, size, _("%s answered HTTP %ld%s%s"), host, long(error.statusCode),
                 detail[0] != '\0' ? " " : "", detail);
        break;
    case HTTPFailure::NoData:
        // A status left at 0 is shown as 204, the code this kind stands for.
        snprintf(buffer, size, _("%s has no data for this request (HTTP %ld)"), host,
                 long(error.statusCode != 0 ? error.statusCode : 204));
        break;
    case HTTPFailure::Redirect:
        snprintf(buffer, size, _("%s redirected the request%s"), host, extra);
        break;
    case HTTPFailure::Protocol:
        snprintf(buffer, size, _("%s sent a malformed reply%s"), host, extra);
        break;
    case HTTPFailure::Unsupported:
        snprintf(buffer, size, _("cannot talk to %s%s"), host, extra);
        break;
    }
    return buffer;
}
