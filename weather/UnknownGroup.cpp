// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/UnknownGroup.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr char kPrefix[] = "unknown metar token \"";
constexpr char kHexDigits[] = "0123456789abcdef";

// Appends the shown form of one byte at `out`; the number of characters.
size_t escape_byte(unsigned char c, char* out)
{
    char shortForm = 0;
    switch (c) {
    case '\t':
        shortForm = 't';
        break;
    case '\r':
        shortForm = 'r';
        break;
    case '\\':
    case '"':
        shortForm = static_cast<char>(c);
        break;
    default:
        if (c >= 0x20 && c < 0x7f) {
            out[0] = static_cast<char>(c);
            return 1;
        }
        out[0] = '\\';
        out[1] = 'x';
        // The high half of the byte comes first: 0x1b is shown as \x1b.
        out[2] = kHexDigits[c >> 4];
        out[3] = kHexDigits[c & 0xf];
        return 4;
    }
    out[0] = '\\';
    out[1] = shortForm;
    return 2;
}

// The line for `group` at `line`, which has room for kUnknownLineSize
// characters; its length.
size_t format_line(const char* group, char* line)
{
    size_t n = sizeof(kPrefix) - 1;
    memcpy(line, kPrefix, n);
    size_t shown = 0;
    for (; shown < kUnknownGroupShown && group[shown] != '\0'; shown++) {
        unsigned char c = static_cast<unsigned char>(group[shown]);
        // Most bytes are shown as they are.
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"')
            line[n++] = static_cast<char>(c);
        else
            n += escape_byte(c, line + n);
    }
    line[n++] = '"';
    // The loop ended at the terminator or after 64 bytes. A group of exactly 64 bytes has its
    // terminator here and gets no dots.
    if (group[shown] != '\0') {
        memcpy(line + n, "...", 3);
        n += 3;
    }
    line[n++] = '\n';
    return n;
}

// The output asked for; kUndecided until a program sets it or the first
// report reads the environment.
constexpr int kUndecided = -1;
std::atomic<int> gOutput{kUndecided};

} // namespace

void set_unknown_group_output(UnknownGroupOutput output)
{
    gOutput.store(static_cast<int>(output), std::memory_order_relaxed);
}

UnknownGroupOutput unknown_group_output()
{
    int output = gOutput.load(std::memory_order_relaxed);
    if (output == kUndecided) {
        const char* debug = getenv("NIMBOLO_DEBUG");
        int fromEnvironment = static_cast<int>(debug != nullptr && strcmp(debug, "1") == 0
                                                   ? UnknownGroupOutput::Listed
                                                   : UnknownGroupOutput::Quiet);
        // A program's own choice made meanwhile stands.
        if (!gOutput.compare_exchange_strong(output, fromEnvironment, std::memory_order_relaxed))
            return static_cast<UnknownGroupOutput>(output);
        output = fromEnvironment;
    }
    return static_cast<UnknownGroupOutput>(output);
}

size_t format_unknown_group(const char* group, char (&line)[kUnknownLineSize])
{
    return format_line(group, line);
}

void WUnknownGroupLines::Add(const char* group)
{
    if (!fListed)
        return;
    if (sizeof(fBuffer) - fLength < kUnknownLineSize)
        Flush();
    fLength += format_line(group, fBuffer + fLength);
}

void WUnknownGroupLines::Flush()
{
    if (fLength > 0)
        (void)fwrite(fBuffer, 1, fLength, stdout);
    fLength = 0;
}

namespace
{

// The length of the well-formed UTF-8 sequence of two or more bytes at
// text[at], 0 when there is none.
size_t utf8_sequence(std::string_view text, size_t at)
{
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // no overlong forms
        else if (lead == 0xed)
            high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xbf))
            return 0;
    }
    return length;
}

} // namespace

std::string terminal_text(std::string_view text, TerminalLines lines)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
            i++;
            continue;
        }
        if (lines == TerminalLines::Keep) {
            if (c == '\n' || c == '\t') {
                shown += static_cast<char>(c);
                i++;
                continue;
            }
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                i++; // the LF that follows is the line break
                continue;
            }
        }
        size_t sequence = c >= 0x80 ? utf8_sequence(text, i) : 0;
        // C1 controls are two bytes, 0xc2 0x80 to 0xc2 0x9f.
        bool c1 = sequence == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        if (sequence > 0 && !c1) {
            shown.append(text.substr(i, sequence));
            i += sequence;
            continue;
        }
        char escaped[4];
        size_t count = sequence > 0 ? sequence : 1;
        for (size_t k = 0; k < count; k++)
            shown.append(escaped, escape_byte(static_cast<unsigned char>(text[i + k]), escaped));
        i += count;
    }
    return shown;
}
