// SPDX-License-Identifier: GPL-3.0-or-later
// parse_URI on arbitrary text, joined again with URI_to_string in both
// forms and buffers of every small size, and escaped with uri_esc_str.

#include <cstdint>
#include <cstring>
#include <memory>

#include "http/HTTPUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy, so that reading past its end is caught.
    auto text = std::make_unique<char[]>(size + 1);
    memcpy(text.get(), data, size);
    text[size] = '\0';

    brokenURI uri;
    parse_URI(text.get(), &uri);
    for (size_t room : {size_t(2), size_t(7), size_t(64), sizeof(uri) * 2}) {
        auto out = std::make_unique<char[]>(room);
        char* end = URI_to_string(&uri, out.get(), room, true);
        if (end < out.get() || end >= out.get() + room || *end != '\0')
            __builtin_trap();
        URI_to_string(&uri, out.get(), room, false);
    }
    int32 n = int32(size % 512);
    auto escaped = std::make_unique<char[]>(size_t(n) + 1);
    if (uri_esc_str(escaped.get(), text.get(), n, (size & 1) != 0, "/") > n)
        __builtin_trap();
    return 0;
}
