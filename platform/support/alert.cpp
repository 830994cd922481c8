// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/alert.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "locale/Translate.h"

namespace
{

void console_sink(const char* text)
{
    // One write call, so that concurrent alerts do not interleave mid-line.
    char line[kAlertTextSize + 1];
    size_t length = strnlen(text, kAlertTextSize - 1);
    memcpy(line, text, length);
    line[length] = '\n';
    fwrite(line, 1, length + 1, stderr);
    fflush(stderr);
}

std::atomic<alert_sink> gSink{console_sink};

} // namespace

void alert(const char* format, ...)
{
    // TRANSLATORS: begins the text of every error box; the error follows.
    const char* prefix = _("Nimbolo Error: ");
    char text[kAlertTextSize];
    size_t length = strnlen(prefix, sizeof(text) - 1);
    memcpy(text, prefix, length);
    va_list args;
    va_start(args, format);
    vsnprintf(text + length, sizeof(text) - length, format, args);
    va_end(args);
    gSink.load()(text);
}

alert_sink set_alert_sink(alert_sink sink)
{
    return gSink.exchange(sink != nullptr ? sink : console_sink);
}
