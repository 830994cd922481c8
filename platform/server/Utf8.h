// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding UTF-8 without reading past the given end.
#pragma once

#include "support/SupportDefs.h"

namespace display
{

constexpr uint32 kReplacementCharacter = 0xfffd;

// Decodes the code point at *p and moves *p past it. A malformed or cut
// sequence yields U+FFFD and consumes one byte, so every input ends.
inline uint32 next_code_point(const char** p, const char* end)
{
    const auto* s = reinterpret_cast<const uchar*>(*p);
    const auto* e = reinterpret_cast<const uchar*>(end);
    uchar c = s[0];
    int32 extra;
    uint32 code;
    uint32 minimum;
    if (c < 0x80) {
        *p += 1;
        return c;
    } else if ((c & 0xe0) == 0xc0) {
        extra = 1;
        code = c & 0x1f;
        minimum = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
        extra = 2;
        code = c & 0x0f;
        minimum = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
        extra = 3;
        code = c & 0x07;
        minimum = 0x10000;
    } else {
        *p += 1;
        return kReplacementCharacter;
    }
    if (e - s <= extra) {
        *p += 1;
        return kReplacementCharacter;
    }
    for (int32 i = 1; i <= extra; i++) {
        if ((s[i] & 0xc0) != 0x80) {
            *p += 1;
            return kReplacementCharacter;
        }
        code = (code << 6) | (s[i] & 0x3f);
    }
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        *p += 1;
        return kReplacementCharacter;
    }
    *p += extra + 1;
    return code;
}

// Writes the UTF-8 form of `code` into out (room for 4 bytes); the length.
inline int32 encode_utf8(uint32 code, char* out)
{
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xc0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3f));
        return 2;
    }
    if (code < 0x10000) {
        if (code >= 0xd800 && code <= 0xdfff)
            return encode_utf8(kReplacementCharacter, out);
        out[0] = char(0xe0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3f));
        out[2] = char(0x80 | (code & 0x3f));
        return 3;
    }
    if (code > 0x10ffff)
        return encode_utf8(kReplacementCharacter, out);
    out[0] = char(0xf0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3f));
    out[2] = char(0x80 | ((code >> 6) & 0x3f));
    out[3] = char(0x80 | (code & 0x3f));
    return 4;
}

} // namespace display
