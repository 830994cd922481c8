// SPDX-License-Identifier: GPL-3.0-or-later
// Unflattening arbitrary bytes must fail cleanly or give a message that
// flattens again to an equivalent one. Each input is tried as it is and
// with its size and checksum fields made right, so that mutations reach
// the field parser instead of stopping at the checksum.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "app/Message.h"
#include "support/DataIO.h"

namespace
{

void check(const char* bytes, size_t size)
{
    BMessage message;
    if (message.Unflatten(bytes, ssize_t(size)) != B_OK)
        return;
    std::vector<char> again(size_t(message.FlattenedSize()));
    if (message.Flatten(again.data(), ssize_t(again.size())) != B_OK)
        abort();
    BMessage copy;
    if (copy.Unflatten(again.data(), ssize_t(again.size())) != B_OK ||
        copy.CountNames(B_ANY_TYPE) != message.CountNames(B_ANY_TYPE) || copy.what != message.what)
        abort();
}

void put_le32(char* out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out[i] = char(value >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    check(bytes, size);

    constexpr size_t kHeader = 24;
    if (size >= kHeader && size < 0xffffffffu) {
        std::vector<char> fixed(bytes, bytes + size);
        put_le32(&fixed[16], uint32_t(size));
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(fixed.data()), 20);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(fixed.data()) + kHeader,
                    uInt(size - kHeader));
        put_le32(&fixed[20], uint32_t(crc));
        check(fixed.data(), fixed.size());

        BMallocIO stream;
        stream.Write(fixed.data(), fixed.size());
        stream.Seek(0, SEEK_SET);
        BMessage fromStream;
        (void)fromStream.Unflatten(&stream);
    }
    return 0;
}
