// SPDX-License-Identifier: GPL-3.0-or-later
// Conditional requests of the update thread: the record remembers what
// identified each page it installed (the reply's Last-Modified and ETag),
// and the next request of the same URL sends them back, so that a server
// whose page has not changed answers 304 without the body. A 304 keeps
// what the record holds: nothing is parsed or redrawn.
//
// The validators are fields of the record, read and written under its
// "weather sem" like the rest of it.
#pragma once

#include "weather/WUpdate.h"

class HTTP_Io;

struct WPageValidators {
    char url[kUrlSize] = {};
    // The values as the server sent them; empty when it sent none.
    char lastModified[128] = {};
    char etag[256] = {};

    bool IsEmpty() const { return lastModified[0] == '\0' && etag[0] == '\0'; }
};

enum class WPage : int32 { Report, Forecast, Alerts, Count };

// The stream's requests ask for `url` only if it changed since `held`
// (when `held` is of that URL), until the object goes.
class WAskIfChanged
{
public:
    WAskIfChanged(HTTP_Io& stream, const WPageValidators& held, const char* url);
    ~WAskIfChanged();
    WAskIfChanged(const WAskIfChanged&) = delete;
    WAskIfChanged& operator=(const WAskIfChanged&) = delete;

private:
    HTTP_Io& fStream;
};

// The validators of the reply the stream has read, for `url`.
void note_validators(const HTTP_Io& stream, const char* url, WPageValidators* out);

// The stream's last reply was 304 Not Modified.
bool is_not_modified(const HTTP_Io& stream);
