// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "locale/Translate.h"

void put_text(FILE* out, std::string_view text, TerminalLines lines)
{
    std::string shown = terminal_text(text, lines);
    (void)fwrite(shown.data(), 1, shown.size(), out);
}

void put_command_message(const char* command, std::string_view message)
{
    // TRANSLATORS: the start of nimbolo-cli's messages; %s is a command
    // name (keep it as it is), punctuated as the language does.
    (void)fprintf(stderr, _("nimbolo-cli %s: "), command);
    put_text(stderr, message, TerminalLines::Escape);
    (void)fprintf(stderr, "\n");
}

int finish_output(const char* command)
{
    errno = 0;
    if (fflush(stdout) == 0 && ferror(stdout) == 0)
        return 0;
    // The flush's own errno; a stream that failed earlier and had nothing
    // left to write has none of its own.
    (void)fprintf(stderr, _("nimbolo-cli%s%s: cannot write the output: %s\n"),
                  command != nullptr ? " " : "", command != nullptr ? command : "",
                  errno != 0 ? strerror(errno) : _("a write failed"));
    return 1;
}
