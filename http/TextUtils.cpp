// SPDX-License-Identifier: GPL-3.0-or-later
// Bounded copying, tokens, fields, wildcards and base64.

#include "http/HTTPUtils.h"

#include <cctype>
#include <cstring>

namespace
{

// Copies, splits, matches and decodes text in buffers the caller provides. get_next_token does the
// scanning: get_next_field uses it to split an item into name and value, and match_pattern to cut
// a pattern at its stars before comparing the segments. The base64 decoder stands apart and works
// from a table. No state is kept between calls, so a text is walked by passing the returned
// pointer back in.
bool is_member(char c, const char* set)
{
    // strchr would also find the terminator of the set.
    return c != '\0' && set != nullptr && strchr(set, c) != nullptr;
}

bool is_space(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

// Needs n + 1 bytes at dst. The result is the terminator's place if that was copied within n, else
// the last character's: "abc" gives dst + 3 for n = 8, but dst + 1 for n = 2.
char* strxcpy(char* dst, const char* src, size_t n)
{
    size_t i = 0;
    while (i < n) {
        char c = src[i];
        dst[i++] = c;
        if (c == '\0')
            break;
    }
    dst[i] = '\0';
    return dst + i - 1;
}

// Leading delimiters and white space are skipped; quote characters are copied along. The result
// points at the delimiter or, when out is full, at the first character not copied. A null out
// skips a token of any length.
const char* get_next_token(char* out, const char* text, size_t size, const char* delimiters,
                           const char* quotes)
{
    while (*text != '\0' && (is_member(*text, delimiters) || is_space(*text)))
        text++;

    // With no room even for the terminator nothing can be stored.
    bool store = out != nullptr && size > 0;
    size_t limit = store ? size - 1 : 0;
    size_t length = 0;

    char open = '\0';
    char close = '\0';
    if (quotes != nullptr && quotes[0] != '\0') {
        open = quotes[0];
        close = quotes[1];
    }
    int depth = 0;

    while (*text != '\0') {
        if (depth <= 0 && is_member(*text, delimiters))
            break;
        if (out != nullptr && length >= limit)
            break;
        char c = *text++;
        if (store)
            out[length] = c;
        length++;
        if (open != '\0') {
            // A single quote character toggles; a pair such as "()" nests by counting.
            if (close == '\0') {
                if (c == open)
                    depth = depth > 0 ? 0 : 1;
            } else if (c == open) {
                depth++;
            } else if (c == close) {
                depth--;
            }
        }
    }
    if (store)
        out[length] = '\0';
    return text;
}

// name needs 32 bytes; value needs 4096 or is null. For realm="a b" the space inside the quotes
// does not end the item, name becomes realm, and value is first "a b" with its quotes, then
// without them.
const char* get_next_field(const char* text, char* name, char* value)
{
    constexpr size_t kValueSize = 4096;
    if (text == nullptr || *text == '\0')
        return nullptr;

    char item[kValueSize];
    const char* behind = get_next_token(item, text, sizeof(item), " ", "\"");
    const char* rest = get_next_token(name, item, 32, "=", nullptr);
    if (value != nullptr) {
        get_next_token(value, rest, kValueSize, "=", "\"");
        // In place: the copy never overtakes the reading position.
        get_next_token(value, value, kValueSize, "\"", nullptr);
    }
    return behind;
}

const char* wild_strncmp(const char* text, const char* pattern, const char* wildcards)
{
    for (; *pattern != '\0'; pattern++, text++) {
        if (*text == '\0')
            return nullptr;
        if (*pattern != *text && !is_member(*pattern, wildcards))
            return nullptr;
    }
    return text;
}

const char* wild_strstr(const char* text, const char* pattern, const char* wildcards)
{
    for (; *text != '\0'; text++) {
        if (const char* behind = wild_strncmp(text, pattern, wildcards))
            return behind;
    }
    return nullptr;
}

// The match starts at the beginning of text but need not reach its end. With a*c? and abbcd, a
// matches at the start, then c? is searched for in bbcd and found as cd.
bool match_pattern(const char* pattern, const char* text)
{
    if (*pattern == '\0')
        return true;
    bool floating = pattern[0] == '*';
    char segment[2048];
    for (;;) {
        pattern = get_next_token(segment, pattern, sizeof(segment), "*", nullptr);
        const char* behind;
        if (floating) {
            if (segment[0] == '\0')
                return true;
            behind = wild_strstr(text, segment, "?");
        } else {
            behind = wild_strncmp(text, segment, "?");
        }
        if (behind == nullptr)
            return false;
        text = behind;
        if (*pattern == '\0')
            return true;
        // A segment longer than the buffer stops short of a star, so its next part must match
        // right where this one ended.
        floating = *pattern == '*';
    }
}

const uint8 ascii_to_base64T[80] = {
    62,  255, 255, 255, 63,                                    // + , - . /
    52,  53,  54,  55,  56,  57,  58,  59, 60, 61,             // 0-9
    255, 255, 255, 0,   255, 255, 255,                         // : ; < = > ? @
    0,   1,   2,   3,   4,   5,   6,   7,  8,  9,  10, 11, 12, // A-M
    13,  14,  15,  16,  17,  18,  19,  20, 21, 22, 23, 24, 25, // N-Z
    255, 255, 255, 255, 255, 255,                              // [ \ ] ^ _ `
    26,  27,  28,  29,  30,  31,  32,  33, 34, 35, 36, 37, 38, // a-m
    39,  40,  41,  42,  43,  44,  45,  46, 47, 48, 49, 50, 51, // n-z
};

namespace
{

uint8 base64_value(const char* in, int32 length, int32 index)
{
    // Places past the end count as zero bits, which lets the decoder take four values for a short
    // last group too.
    if (index >= length)
        return 0;
    unsigned char c = static_cast<unsigned char>(in[index]);
    if (c < 43 || c > 122)
        return 0;
    uint8 value = ascii_to_base64T[c - 43];
    return value == 255 ? 0 : value;
}

} // namespace

// out needs three bytes for each group begun, padding included, and gets no terminator. TWE= has
// the values 19, 22, 4 and 0, which make the bytes 77, 97 and 0; the result is 3 - 1 = 2.
int32 decode_base64(char* out, const char* in, int32 length)
{
    int32 groups = 0;
    int32 pad = 0;
    for (int32 i = 0; i < length; i += 4) {
        uint8 a = base64_value(in, length, i);
        uint8 b = base64_value(in, length, i + 1);
        uint8 c = base64_value(in, length, i + 2);
        uint8 d = base64_value(in, length, i + 3);
        *out++ = char(uint8((a << 2) | (b >> 4)));
        *out++ = char(uint8((b << 4) | (c >> 2)));
        *out++ = char(uint8((c << 6) | d));
        if (i + 2 < length && in[i + 2] == '=')
            pad = 2;
        else if (i + 3 < length && in[i + 3] == '=')
            pad = 1;
        groups++;
    }
    return groups * 3 - pad;
}
