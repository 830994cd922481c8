// SPDX-License-Identifier: GPL-3.0-or-later
// Basic integer types and the status code type of the toolkit layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "support/Errors.h"

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using uchar = unsigned char;

using status_t = int32;
using bigtime_t = int64; // microseconds
using type_code = uint32;

// A four-character code ('wvhd') as the 32-bit value whose most
// significant byte is the first character.
constexpr uint32 four_cc(const char (&s)[5])
{
    return (uint32(uchar(s[0])) << 24) | (uint32(uchar(s[1])) << 16) | (uint32(uchar(s[2])) << 8) |
           uint32(uchar(s[3]));
}
