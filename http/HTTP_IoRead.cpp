// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP_Io's reading: the body as framed (length, chunks, the connection's
// end), inflated when it is coded, and the moves of the read position.

#include <cstring>

#include "http/BodyInflater.h"
#include "http/HTTP_Io.h"
#include "http/HTTP_IoPrivate.h"
#include "http/TLS_IO.h"
#include "locale/Translate.h"

using namespace http_io;

ssize_t HTTP_Io::ReadChunked(void* buffer, size_t size)
{
    char* data = static_cast<char*>(buffer);
    for (;;) {
        ssize_t received = Stream()->Read(data, size);
        if (received <= 0) {
            if (received == 0)
                Fail(HTTPFailure::Connection, uri->host, _("the reply ended inside its body"), 0);
            else
                FailTransport(status_t(received), uri->host);
            CloseConnection();
            return -1;
        }
        size_t decoded = size_t(received);
        ChunkedDecoder::Result result = fDecoder.Decode(data, &decoded);
        if (result == ChunkedDecoder::Result::Error) {
            Fail(HTTPFailure::Protocol, uri->host, _("a broken chunked body"), 0);
            CloseConnection();
            return -1;
        }
        if (result == ChunkedDecoder::Result::Done) {
            // The decoder drops whatever followed the last chunk; a server
            // that sends nothing more leaves the connection ready for the
            // next request.
            fBodyDone = true;
            ReleaseConnection();
            return ssize_t(decoded);
        }
        if (decoded > 0)
            return ssize_t(decoded);
    }
}

ssize_t HTTP_Io::Read(void* buffer, size_t size)
{
    // A body of known length that has been delivered to its end is the end
    // of the resource: asking again from there would, with a server that
    // ignores Range, start the resource over and over.
    if (fBodyDone) {
        // The framing has ended; inflated bytes may still be held.
        if (fInflater == nullptr || fInflater->IsDone() || size == 0)
            return 0;
        ssize_t inflated = ReadInflated(buffer, size);
        if (inflated > 0)
            position += inflated;
        return inflated;
    }
    if (initStatus != B_OK)
        return -1;
    if (!bodyStarted) {
        if (CheckConnection() != B_OK)
            return -1;
        status_t status;
        if (position != 0) {
            char range[32];
            format_range(range, sizeof(range), position);
            status = Exchange("GET", range);
            if (status == B_OK && statusCode != kHTTP_Partial_Content)
                position = 0;
        } else {
            status = Exchange("GET", nullptr);
        }
        if (status != B_OK)
            return -1;
        if (!is_success(statusCode) || statusCode == 204) {
            char reason[128];
            reason_phrase(response->GetStartLine(), reason, sizeof(reason));
            Fail(statusCode == 204 ? HTTPFailure::NoData : HTTPFailure::Status, uri->host, reason,
                 0);
            fError.statusCode = statusCode;
            KeepRetryAfter();
            // A reply without a body (304, say) leaves the connection
            // ready; one with a body of its own is not read.
            if (remaining == 0)
                ReleaseConnection();
            else
                CloseConnection();
            return -1;
        }
    }
    if (remaining == 0) {
        // An empty body is the end of the data, not a failure.
        bodyStarted = true;
        fBodyDone = true;
        if (fPool != nullptr || !IsPersistent())
            ReleaseConnection();
        return 0;
    }
    bodyStarted = true;
    if (size == 0)
        return 0;
    ssize_t delivered =
        fInflater != nullptr ? ReadInflated(buffer, size) : ReadFramed(buffer, size);
    if (delivered > 0)
        position += delivered;
    return delivered;
}

ssize_t HTTP_Io::ReadInflated(void* buffer, size_t size)
{
    char* out = static_cast<char*>(buffer);
    for (;;) {
        size_t produced = 0;
        BodyInflater::Result result = fInflater->Inflate(out, size, &produced);
        if (result == BodyInflater::Result::Error) {
            Fail(HTTPFailure::Protocol, uri->host, _("a compressed body that cannot be inflated"),
                 0);
            fInflater.reset();
            CloseConnection();
            return -1;
        }
        if (result == BodyInflater::Result::Done && !fBodyDone) {
            // Anything the framing still holds after the compressed data
            // is not read: the connection serves no further request.
            fBodyDone = true;
            CloseConnection();
        }
        if (produced > 0 || result == BodyInflater::Result::Done)
            return ssize_t(produced);
        if (fBodyDone) {
            Fail(HTTPFailure::Connection, uri->host, _("the reply ended inside its body"), 0);
            fInflater.reset();
            CloseConnection();
            return -1;
        }
        size_t space = 0;
        char* input = fInflater->InputSpace(&space);
        if (space == 0) {
            // zlib neither gives output nor takes input: it cannot go on.
            Fail(HTTPFailure::Protocol, uri->host, _("a compressed body that cannot be inflated"),
                 0);
            fInflater.reset();
            CloseConnection();
            return -1;
        }
        ssize_t received = ReadFramed(input, space);
        if (received < 0)
            return -1;
        if (received == 0)
            fBodyDone = true; // the connection's end frames the body
        else
            fInflater->InputAdded(size_t(received));
    }
}

ssize_t HTTP_Io::ReadFramed(void* buffer, size_t size)
{
    if (fBodyDone)
        return 0;
    if (fChunked)
        return ReadChunked(buffer, size);
    if (remaining != -1 && size_t(remaining) < size)
        size = size_t(remaining);

    ssize_t received = Stream()->Read(buffer, size);
    if (received < 0 || (received == 0 && remaining > 0)) {
        // A connection that ends before the announced length is as broken
        // as one that fails: the next Read resumes at the position reached.
        if (received < 0)
            FailTransport(status_t(received), uri->host);
        else
            Fail(HTTPFailure::Connection, uri->host, _("the reply ended inside its body"), 0);
        CloseConnection();
        return -1;
    }
    if (remaining != -1)
        remaining -= int32(received);
    if (remaining == 0) {
        fBodyDone = true;
        if (fPool != nullptr || !IsPersistent())
            ReleaseConnection();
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
