// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <string>

#include "http/ChunkedDecoder.h"

using namespace std::string_literals;

namespace
{

// Runs a chunked body decoder over a table of wire forms, each cut into several piece sizes, to
// show that the verdict does not depend on where the input is split. The decode helper plays the
// socket: each piece is decoded in place, its size going in as wire bytes and coming back as body
// bytes. It stops at the first Done or Error, so the last test calls Decode directly to see what
// follows those.
struct Decoded {
    std::string data;
    ChunkedDecoder::Result result = ChunkedDecoder::Result::More;
};

// Feeds `wire` in pieces of `piece` bytes (0: all at once), as a socket
// might deliver it.
Decoded decode(const std::string& wire, size_t piece)
{
    ChunkedDecoder decoder;
    Decoded out;
    size_t step = piece == 0 ? wire.size() : piece;
    // An empty wire still gets one turn, so the decoder is called with zero bytes; the step is
    // then 0 and the break below ends the loop.
    for (size_t at = 0; at < wire.size() || wire.empty(); at += step) {
        std::string part = wire.substr(at, step);
        size_t size = part.size();
        out.result = decoder.Decode(part.data(), &size);
        out.data.append(part.data(), size);
        if (wire.empty() || out.result != ChunkedDecoder::Result::More)
            break;
    }
    return out;
}

// In a kError row, data is the most that may come out, not the exact output.
struct ChunkCase {
    const char* name;
    std::string wire;
    std::string data;
    ChunkedDecoder::Result result;
};

constexpr auto kMore = ChunkedDecoder::Result::More;
constexpr auto kDone = ChunkedDecoder::Result::Done;
constexpr auto kError = ChunkedDecoder::Result::Error;

} // namespace

TEST(ChunkedDecoder, WireFormsInEveryPieceSize)
{
    // Sizes are hexadecimal: the "a" in the second row announces the ten bytes of "A 251753Z ".
    // The overflow row is 2 to the 64th, and the row after it 2 to the 63rd less one.
    const ChunkCase cases[] = {
        {"one chunk", "5\r\nhello\r\n0\r\n\r\n", "hello", kDone},
        {"several, hex sizes", "3\r\nKSE\r\na\r\nA 251753Z \r\n0\r\n\r\n", "KSEA 251753Z ", kDone},
        {"upper-case hex and leading zeros", "000B\r\n0123456789a\r\n0\r\n\r\n", "0123456789a",
         kDone},
        {"extensions skipped", "4;name=\"v;x\"\r\nabcd\r\n0;last\r\n\r\n", "abcd", kDone},
        {"white space before an extension", "4 \t;x\r\nabcd\r\n0\r\n\r\n", "abcd", kDone},
        {"trailer fields skipped", "2\r\nok\r\n0\r\nExpires: now\r\nX-A: b\r\n\r\n", "ok", kDone},
        {"bare line feeds", "2\nok\n0\n\n", "ok", kDone},
        {"bytes after the end dropped", "1\r\nx\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", "x", kDone},
        {"no last chunk yet", "3\r\nabc\r\n", "abc", kMore},
        {"cut inside the data", "5\r\nab", "ab", kMore},
        {"empty input", "", "", kMore},
        {"size not hex", "g\r\nx\r\n0\r\n\r\n", "", kError},
        {"no size at all", "\r\nabc", "", kError},
        {"negative size", "-1\r\nx\r\n", "", kError},
        {"junk after the size", "4x\r\nabcd\r\n", "", kError},
        {"size overflows 63 bits", "10000000000000000\r\n", "", kError},
        {"largest size allowed", "7fffffffffffffff\r\nab", "ab", kMore},
        {"data not followed by its line end", "2\r\nabX\r\n0\r\n\r\n", "ab", kError},
        {"CR without LF after the size", "2\rab", "", kError},
        {"endless extension", "1;" + std::string(ChunkedDecoder::kMaxExtension + 1, 'e'), "",
         kError},
        {"endless trailer", "0\r\nX: " + std::string(ChunkedDecoder::kMaxTrailer, 't'), "", kError},
    };
    for (const ChunkCase& c : cases) {
        // One-byte pieces split every CR from its LF and every size from its data, so the decoder
        // must carry its state between calls.
        for (size_t piece : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(7)}) {
            Decoded got = decode(c.wire, piece);
            EXPECT_EQ(got.result, c.result) << c.name << ", pieces of " << piece;
            // A broken body yields nothing from the piece that broke it on;
            // what came before stays delivered.
            if (c.result != kError)
                EXPECT_EQ(got.data, c.data) << c.name << ", pieces of " << piece;
            else
                EXPECT_EQ(c.data.rfind(got.data, 0), 0u) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(ChunkedDecoder, AfterTheEndOrAnErrorNothingMoreComes)
{
    ChunkedDecoder decoder;
    std::string wire = "0\r\n\r\n";
    size_t size = wire.size();
    EXPECT_EQ(decoder.Decode(wire.data(), &size), kDone);
    EXPECT_TRUE(decoder.IsDone());
    std::string more = "5\r\nhello\r\n";
    size = more.size();
    // A well-formed chunk follows, yet the verdict stays Done and size comes back 0, telling the
    // caller that nothing in the buffer is body.
    EXPECT_EQ(decoder.Decode(more.data(), &size), kDone);
    EXPECT_EQ(size, 0u);

    ChunkedDecoder broken;
    std::string bad = "zz";
    size = bad.size();
    EXPECT_EQ(broken.Decode(bad.data(), &size), kError);
    size = more.size();
    EXPECT_EQ(broken.Decode(more.data(), &size), kError);
    EXPECT_EQ(size, 0u);
}
