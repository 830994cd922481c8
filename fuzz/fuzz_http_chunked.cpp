// SPDX-License-Identifier: GPL-3.0-or-later
// The chunked-body decoder on arbitrary bytes: fed whole and fed in pieces
// whose sizes come from the first byte, it must give the same body and the
// same verdict, never more bytes than it was given.

#include <cstdint>
#include <cstring>
#include <string>

#include "http/ChunkedDecoder.h"

namespace
{

ChunkedDecoder::Result decode(const uint8_t* data, size_t size, size_t piece, std::string* body)
{
    ChunkedDecoder decoder;
    ChunkedDecoder::Result result = ChunkedDecoder::Result::More;
    std::string buffer;
    for (size_t at = 0; at < size; at += piece) {
        size_t length = size - at < piece ? size - at : piece;
        buffer.assign(reinterpret_cast<const char*>(data + at), length);
        size_t decoded = length;
        result = decoder.Decode(buffer.data(), &decoded);
        if (decoded > length)
            __builtin_trap();
        body->append(buffer.data(), decoded);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t piece = size_t(data[0] % 17) + 1;
    data++;
    size--;
    std::string whole;
    std::string pieces;
    ChunkedDecoder::Result once = decode(data, size, size == 0 ? 1 : size, &whole);
    ChunkedDecoder::Result split = decode(data, size, piece, &pieces);
    if (once != split || whole.size() > size)
        __builtin_trap();
    // A broken body may have delivered a different amount before the break
    // was seen, but never different bytes.
    if (once != ChunkedDecoder::Result::Error && whole != pieces)
        __builtin_trap();
    if (once == ChunkedDecoder::Result::Error &&
        whole.compare(0, pieces.size(), pieces.substr(0, whole.size())) != 0)
        __builtin_trap();
    return 0;
}
