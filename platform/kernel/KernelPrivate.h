// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the kernel kit's own sources.
#pragma once

#include <cstring>

// Copies a name into a buffer of `size` bytes, cut to fit and terminated.
inline void copy_name(char* destination, size_t size, const char* source)
{
    size_t length = strnlen(source, size - 1);
    memcpy(destination, source, length);
    destination[length] = '\0';
}
