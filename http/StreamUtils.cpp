// SPDX-License-Identifier: GPL-3.0-or-later
// Formatted writing and line reading over a stream.

#include "http/HTTPUtils.h"

#include <cstdarg>
#include <cstdio>

// Sends formatted text in a single Write, cut to 4095 characters, and reads lines one byte at a
// time, so that whatever follows a terminator stays in the stream.
ssize_t io_printf(BDataIO* stream, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length <= 0)
        return length;
    if (size_t(length) >= sizeof(buffer))
        length = int(sizeof(buffer) - 1);
    return stream->Write(buffer, size_t(length));
}

char* io_getline(BDataIO* stream, char* buffer, size_t size, char terminator)
{
    if (size == 0)
        return nullptr;
    size_t stored = 0;
    while (stored < size - 1) {
        char c;
        // End and failure look alike to the caller: nullptr, with the bytes read so far left
        // terminated in buffer.
        if (stream->Read(&c, 1) <= 0) {
            buffer[stored] = '\0';
            return nullptr;
        }
        if (c == terminator) {
            buffer[stored] = '\0';
            return buffer;
        }
        buffer[stored++] = c;
    }
    // The line filled the buffer; its remainder waits for the next call.
    buffer[stored] = '\0';
    return buffer;
}
