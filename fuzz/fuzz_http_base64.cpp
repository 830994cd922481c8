// SPDX-License-Identifier: GPL-3.0-or-later
// decode_base64 on arbitrary input of its exact length, into a buffer of
// exactly the size the input can decode to.

#include <cstdint>
#include <cstring>
#include <memory>

#include "http/HTTPUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    auto in = std::make_unique<char[]>(size);
    memcpy(in.get(), data, size);
    size_t capacity = (size + 3) / 4 * 3;
    auto out = std::make_unique<char[]>(capacity + 1);
    int32 count = decode_base64(out.get(), in.get(), int32(size));
    if (count < 0 || size_t(count) > capacity)
        __builtin_trap();
    return 0;
}
