// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the two files of HTTP_Io (HTTP_Io.cpp: setting up,
// connecting and the exchanges; HTTP_IoRead.cpp: reading the body and
// moving in it). Private to the HTTP library.
#pragma once

#include <cstddef>

#include "support/SupportDefs.h"

namespace http_io
{

// "bytes=<position>-", the Range value for the rest from a position.
void format_range(char* buffer, size_t size, int64 position);
bool is_success(int32 code);
// The reason phrase of a status line ("HTTP/1.1 404 Not Found" → "Not
// Found"), empty when there is none.
void reason_phrase(const char* statusLine, char* out, size_t size);

} // namespace http_io
