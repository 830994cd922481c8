// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a page of the services, and a reply that must be JSON.

#include "weather/WUpdatePrivate.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "http/HTTP_Io.h"
#include "locale/Translate.h"

namespace wupdate
{

namespace
{

constexpr char kPageEnd[] = "</html>";

} // namespace

// Reads into buffer[0, capacity] until the capacity is reached, the data
// ends or fails, the text holds "</html>" (AtEndTag), or the record is
// being destroyed. The buffer always ends as a terminated text; returns
// the bytes read.
size_t read_page(HTTP_Io& stream, char* buffer, size_t capacity, const WUpdateControl& control,
                 PageEnd end)
{
    size_t total = 0;
    buffer[0] = '\0';
    while (!control.IsCancelled() && total < capacity) {
        ssize_t n = stream.Read(buffer + total, capacity - total);
        if (n <= 0)
            break;
        // Only the bytes just read and the few before them can complete
        // the end tag, so the search does not start over at every read.
        size_t from = total > sizeof(kPageEnd) - 2 ? total - (sizeof(kPageEnd) - 2) : 0;
        total += size_t(n);
        buffer[total] = '\0';
        if (end == PageEnd::AtEndTag &&
            memmem(buffer + from, total - from, kPageEnd, sizeof(kPageEnd) - 1) != nullptr)
            break;
    }
    return total;
}

// Sets the stream to the page and sends its one GET, so that the reply's
// status, size and type are known; false (the stream's error says why)
// when no 2xx reply came.
bool open_page(HTTP_Io& stream, const char* url)
{
    return stream.SetTo(url, 0, false) == B_OK && stream.Read(nullptr, 0) >= 0;
}

// The capacity of the page buffer for the size the server announced.
size_t page_capacity(int64 announced)
{
    if (announced < 0)
        return kDefaultPageCapacity;
    return size_t(std::min<int64>(announced, int64(kMaxPageCapacity)));
}

// The body of an opened reply that must be JSON of at most `limit` bytes:
// its media type into `type` (256 bytes), then the body into `body` unless
// the type is not JSON or the size announced is past the limit. One byte
// more than allowed is read, so that the parser tells a reply too large
// that did not announce its size. The caller looks at the stream's error.
// `stages` (may be null) is told when the reading starts.
JsonBody read_json_body(HTTP_Io& stream, const WUpdateControl& control, WUpdateControl* stages,
                        size_t limit, char* type, std::unique_ptr<char[]>* body, size_t* length)
{
    (void)stream.GetType(type);
    if (!is_json_media_type(type))
        return JsonBody::NotJson;
    int64 announced = -1;
    if (stream.GetSize(&announced) != B_OK)
        announced = -1;
    if (announced > int64(limit))
        return JsonBody::TooLarge;
    size_t capacity = announced >= 0 ? size_t(announced) : limit + 1;
    body->reset(new (std::nothrow) char[capacity + 1]);
    if (*body == nullptr)
        return JsonBody::NoMemory;
    if (stages != nullptr)
        stages->SetStage(WUpdateControl::Stage::Reading);
    *length = read_page(stream, body->get(), capacity, control, PageEnd::AtDataEnd);
    return JsonBody::Read;
}

// Opens `url` and reads its reply, which must be JSON of at most `limit`
// bytes (`limitWords` names the limit for the user). Stopped when the
// record is being destroyed or no buffer could be had.
JsonRead read_json_reply(const httpThreadData& request, WUpdateControl& control, HTTP_Io& stream,
                         const char* url, size_t limit, const char* limitWords, JsonReply* reply)
{
    auto transport_failure = [&] {
        reply->transport = true;
        reply->error = stream.LastError();
        if (reply->error.host[0] == '\0')
            url_host(url, reply->error.host, sizeof(reply->error.host));
        return JsonRead::Failed;
    };
    if (request.useProxy)
        stream.UseProxy(request.proxyServer, request.proxyPort);
    control.SetStage(WUpdateControl::Stage::Opening);
    stream.SetDeadline(system_time() + kPageTimeLimit);
    bool opened = open_page(stream, url);
    if (control.IsCancelled())
        return JsonRead::Stopped;
    if (!opened)
        return transport_failure();
    char type[256] = "";
    switch (read_json_body(stream, control, &control, limit, type, &reply->text, &reply->length)) {
    case JsonBody::NotJson:
        snprintf(reply->reason, sizeof(reply->reason), _("the reply is %.100s, not JSON"), type);
        return JsonRead::Failed;
    case JsonBody::TooLarge:
        snprintf(reply->reason, sizeof(reply->reason), _("the reply is larger than %s"),
                 limitWords);
        return JsonRead::Failed;
    case JsonBody::NoMemory:
        return JsonRead::Stopped;
    case JsonBody::Read:
        break;
    }
    if (control.IsCancelled())
        return JsonRead::Stopped;
    if (stream.LastError().Failed())
        return transport_failure();
    return JsonRead::Read;
}

} // namespace wupdate
