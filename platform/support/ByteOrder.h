// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian integers in byte strings, for the file formats of the
// storage layer. Reads are bounded: they fail instead of running past the end.
#pragma once

#include <string>

#include "support/SupportDefs.h"

inline void append_le32(std::string* out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out->push_back(char((value >> (8 * i)) & 0xff));
}

// Reads the value at *offset and advances it; false when fewer than four
// bytes remain.
inline bool read_le32(const std::string& in, size_t* offset, uint32* value)
{
    if (*offset > in.size() || in.size() - *offset < 4)
        return false;
    *value = 0;
    for (int i = 0; i < 4; i++)
        *value |= uint32(uchar(in[*offset + i])) << (8 * i);
    *offset += 4;
    return true;
}
