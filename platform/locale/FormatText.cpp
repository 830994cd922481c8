// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/FormatText.h"

#include <cstdarg>
#include <cstdio>

std::string format_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(size_t(length));
        // The string's own terminator takes the last byte vsnprintf writes.
        (void)vsnprintf(text.data(), size_t(length) + 1, format, again);
    }
    va_end(again);
    return text;
}
