// SPDX-License-Identifier: GPL-3.0-or-later
#include "input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "locale/Translate.h"

// On failure `text` may still hold the chunks read before it, so callers must go by the result.
bool read_standard_input(const char* command, size_t limit, std::string& text)
{
    text.clear();
    char chunk[65536];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n == 0)
            return true;
        // A signal can interrupt a read before any byte arrives; that one error is retried.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            (void)fprintf(stderr, _("nimbolo-cli %s: cannot read standard input: %s\n"), command,
                          strerror(errno));
            return false;
        }
        // Checked before appending, so `text` never grows past the limit; an input of exactly
        // `limit` bytes passes.
        if (text.size() + static_cast<size_t>(n) > limit) {
            (void)fprintf(stderr, _("nimbolo-cli %s: input larger than %zu bytes\n"), command,
                          limit);
            return false;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
}

// There is no stop at a terminator, so `text` must really hold `length` characters.
void copy_code_upper(char* code, const char* text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        // Only ASCII letters change, whatever the locale: "waz558" becomes "WAZ558", and "------"
        // stays as it is.
        code[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    code[length] = '\0';
}
