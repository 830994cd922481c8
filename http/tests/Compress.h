// SPDX-License-Identifier: GPL-3.0-or-later
// Compressed bodies for the tests, made with zlib.
#pragma once

#include <string>
#include <zlib.h>

// `plain` compressed: windowBits 15 + 16 gives gzip, 15 the zlib format
// ("deflate" as the standard has it), -15 raw deflate.
inline std::string zlib_compress(const std::string& plain, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, uLong(plain.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
