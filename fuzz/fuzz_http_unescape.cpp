// SPDX-License-Identifier: GPL-3.0-or-later
// uri_unescape_str on arbitrary text with a count taken from the input,
// into a buffer of exactly count + 1 bytes.

#include <cstdint>
#include <cstring>
#include <memory>

#include "http/HTTPUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int32 n = data[0];
    auto text = std::make_unique<char[]>(size);
    memcpy(text.get(), data + 1, size - 1);
    text[size - 1] = '\0';
    auto out = std::make_unique<char[]>(size_t(n) + 1);
    int32 written = uri_unescape_str(out.get(), text.get(), n);
    if (written < 0 || written > n || out[written] != '\0')
        __builtin_trap();
    return 0;
}
