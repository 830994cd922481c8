// SPDX-License-Identifier: GPL-3.0-or-later
// Text and URI helpers of the HTTP library: a bounded copy, a tokenizer with
// delimiter sets and quotes, name=value fields, a small wildcard matcher,
// base64 decoding, URI escaping, splitting and joining, and formatted
// writing and line reading over a stream.
//
// None of them allocates or keeps state, so all may be called from any
// thread at once. Two size conventions occur: strxcpy, uri_esc_str and
// uri_unescape_str take a character count and write the NUL behind it (the
// buffer holds count + 1 bytes); get_next_token, URI_to_string and
// io_getline take the size of the whole buffer, NUL included.
// "Whitespace" is isspace() of the current (single-byte) locale.
#pragma once

#include "support/DataIO.h"

// A URL split into fixed-size fields; every field is always NUL-terminated.
struct brokenURI {
    int32 relative;  // 1 when the text held no ':' (no scheme)
    char scheme[16]; // text before the first ':'
    char host[64];
    char port[8];      // the port digits as given; empty when none
    int32 pathType;    // 2 no path text, 0 path began with '/', 1 otherwise
    char path[2048];   // without its leading '/'
    char params[2048]; // after ';' up to '?'
    char query[2048];  // after '?'; a fragment is never stored
};

// The characters uri_esc_str escapes: ";/?:@&=+ \"#%<>".
extern const char* const kReservedChars;
// Base64 values of the character codes 43 ('+') to 122 ('z'), indexed by
// code - 43; '=' is 0, codes outside the alphabet are 255.
extern const uint8 ascii_to_base64T[80];

// Copies at most n characters of src, stopping after its NUL, and stores a
// NUL behind the last one copied (dst holds n + 1 bytes). Returns the last
// byte copied: the copied NUL when src fitted (so the next copy appends),
// dst + n - 1 when it was cut; dst - 1 for n == 0.
char* strxcpy(char* dst, const char* src, size_t n);

// Skips leading delimiters and whitespace, then copies one token into out
// (size bytes, NUL included; out may be null to skip a token). A delimiter
// ends the token only outside quotes: one quote character toggles, two are
// an opening and a closing one. Returns where reading stopped (the
// delimiter, the end of text, or the rest of a token cut at size - 1).
const char* get_next_token(char* out, const char* text, size_t size, const char* delimiters,
                           const char* quotes);
inline char* get_next_token(char* out, char* text, size_t size, const char* delimiters,
                            const char* quotes)
{
    return const_cast<char*>(
        get_next_token(out, static_cast<const char*>(text), size, delimiters, quotes));
}

// Reads one name=value item of a space-separated list whose values may be
// double-quoted. name holds 32 bytes (may be null), value 4096. Returns the
// position behind the item, or null when text is empty.
const char* get_next_field(const char* text, char* name, char* value);

// True when text matches pattern: segments separated by '*', '?' any one
// character; the start is anchored unless the pattern begins with '*', the
// end never is.
bool match_pattern(const char* pattern, const char* text);
// Compares pattern at the start of text, members of wildcards matching any
// one character (never the end). Returns text behind the match, or null.
const char* wild_strncmp(const char* text, const char* pattern, const char* wildcards);
// The leftmost wild_strncmp match in text; null when none (or text empty).
const char* wild_strstr(const char* text, const char* pattern, const char* wildcards);

// The value of a hexadecimal digit, -1 for any other character.
int hex_value(char c);

// Decodes length base64 characters into out (3 bytes per started group of
// four; not NUL-terminated). Returns the number of bytes decoded.
int32 decode_base64(char* out, const char* in, int32 length);

// Percent-decoding ('+' becomes a space) of at most n characters; out holds
// n + 1 bytes. Returns the characters written before the NUL.
int32 uri_unescape_str(char* out, const char* in, int32 n);
// Escapes the members of kReservedChars not in keep ("%2f", or '+' for a
// space when plusForSpace), at most n characters; out holds n + 1 bytes.
// Returns the characters written before the NUL.
int32 uri_esc_str(char* out, const char* in, int32 n, bool plusForSpace, const char* keep);

// Splits text into uri; accepts any text and fills what it finds.
void parse_URI(const char* text, brokenURI* uri);
// Joins uri into out (size >= 2 bytes; text cut at size - 1). With fullForm
// and a scheme: scheme://host[:port]; then "/" path [;params] [?query].
// Returns the position of the terminating NUL.
char* URI_to_string(const brokenURI* uri, char* out, size_t size, bool fullForm);

// Formats into a 4096-byte buffer (longer output is cut) and writes it with
// one Write call. Returns Write's result, or the formatted length when it
// is 0 or negative (then nothing is written).
ssize_t io_printf(BDataIO* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reads one byte per Read call up to the terminator (consumed, not kept) or
// size - 1 bytes (the rest of the line stays in the stream). Returns buffer,
// or null at the end of the stream or on a read error (the partial line is
// kept in buffer). Never reads ahead of the line.
char* io_getline(BDataIO* stream, char* buffer, size_t size, char terminator);
