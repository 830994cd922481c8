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
