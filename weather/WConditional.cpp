// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/WConditional.h"

#include <cstring>

#include "http/HTTP_Io.h"

WAskIfChanged::WAskIfChanged(HTTP_Io& stream, const WPageValidators& held, const char* url)
    : fStream(stream)
{
    if (strcmp(held.url, url) != 0)
        return;
    // The stored values go back exactly as the server gave them: a date
    // of our own making could be later than the server's idea of the page.
    if (held.etag[0] != '\0')
        (void)fStream.AddExtraHeader("If-None-Match", held.etag);
    if (held.lastModified[0] != '\0')
        (void)fStream.AddExtraHeader(kHEAD_IF_MODIFIED, held.lastModified);
}

WAskIfChanged::~WAskIfChanged()
{
    fStream.ClearExtraHeaders();
}

void note_validators(const HTTP_Io& stream, const char* url, WPageValidators* out)
{
    *out = WPageValidators();
    copy_setting(out->url, url);
    // A value cut to fit would never match again: it is not kept.
    if (stream.response == nullptr)
        return;
    char value[1024];
    if (stream.response->FindExactHeader("ETag", value, sizeof(value)) != nullptr &&
        strlen(value) < sizeof(out->etag))
        copy_setting(out->etag, value);
    if (stream.response->FindExactHeader(kHEAD_LAST_MODIFIED, value, sizeof(value)) != nullptr &&
        strlen(value) < sizeof(out->lastModified))
        copy_setting(out->lastModified, value);
}

bool is_not_modified(const HTTP_Io& stream)
{
    return stream.statusCode == kHTTP_Not_Modified;
}
