// SPDX-License-Identifier: GPL-3.0-or-later
// The body inflater on arbitrary bytes, as gzip and as deflate: fed in
// pieces and drained into outputs whose sizes come from the first byte, it
// must give the same bytes and the same verdict as when fed and drained
// whole, and never write past the room it was given.

#include <cstdint>
#include <cstring>
#include <string>

#include "http/BodyInflater.h"

namespace
{

constexpr size_t kMaxOutput = 1 << 22;

BodyInflater::Result inflate(BodyInflater::Coding coding, const uint8_t* data, size_t size,
                             size_t piece, std::string* out)
{
    BodyInflater inflater(coding);
    BodyInflater::Result result = BodyInflater::Result::More;
    std::string room(piece + 1, '\0');
    size_t at = 0;
    for (;;) {
        if (inflater.NeedsInput()) {
            if (at == size)
                break;
            size_t space = 0;
            char* input = inflater.InputSpace(&space);
            size_t length = size - at < piece ? size - at : piece;
            length = length < space ? length : space;
            memcpy(input, data + at, length);
            inflater.InputAdded(length);
            at += length;
        }
        room[piece] = '\x5a';
        size_t produced = 0;
        result = inflater.Inflate(room.data(), piece, &produced);
        if (produced > piece || room[piece] != '\x5a')
            __builtin_trap();
        out->append(room.data(), produced);
        if (result != BodyInflater::Result::More || out->size() > kMaxOutput)
            break;
        // Room left and nothing given: the input held must be used up.
        if (produced == 0 && !inflater.NeedsInput())
            __builtin_trap();
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t piece = size_t(data[0] % 64) + 1;
    for (BodyInflater::Coding coding :
         {BodyInflater::Coding::Gzip, BodyInflater::Coding::Deflate}) {
        std::string whole;
        std::string pieces;
        BodyInflater::Result a = inflate(coding, data + 1, size - 1, 1 << 16, &whole);
        BodyInflater::Result b = inflate(coding, data + 1, size - 1, piece, &pieces);
        if (a == BodyInflater::Result::Done && whole.size() <= kMaxOutput &&
            (b != a || whole != pieces))
            __builtin_trap();
    }
    return 0;
}
