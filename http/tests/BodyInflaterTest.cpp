// SPDX-License-Identifier: GPL-3.0-or-later
// The body inflater fed in pieces of every awkward size, drained into small
// outputs: gzip, deflate in the zlib format and raw deflate under the name
// "deflate" all give the text back; broken data is an error.

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "http/BodyInflater.h"
#include "http/tests/Compress.h"

namespace
{

// Feeds `data` in pieces of `piece` bytes and drains into `room`-byte
// outputs; the inflated bytes and the last verdict.
BodyInflater::Result run(BodyInflater::Coding coding, const std::string& data, size_t piece,
                         size_t room, std::string* out)
{
    BodyInflater inflater(coding);
    BodyInflater::Result result = BodyInflater::Result::More;
    std::string buffer(room, '\0');
    size_t at = 0;
    while (result == BodyInflater::Result::More) {
        if (inflater.NeedsInput()) {
            if (at == data.size())
                break;
            size_t space = 0;
            char* input = inflater.InputSpace(&space);
            size_t length = std::min({piece, space, data.size() - at});
            memcpy(input, data.data() + at, length);
            inflater.InputAdded(length);
            at += length;
        }
        size_t produced = 0;
        result = inflater.Inflate(buffer.data(), room, &produced);
        out->append(buffer.data(), produced);
    }
    return result;
}

} // namespace

TEST(BodyInflater, EveryCodingInPiecesOfAnySize)
{
    std::string text;
    for (int i = 0; i < 3000; i++)
        text += "WAZ558 RAIN LIKELY. LINE " + std::to_string(i * 7919 % 1000) + "\n";
    struct Case {
        const char* name;
        BodyInflater::Coding coding;
        int windowBits;
    } cases[] = {
        {"gzip", BodyInflater::Coding::Gzip, 15 + 16},
        {"zlib under gzip's name", BodyInflater::Coding::Gzip, 15},
        {"deflate", BodyInflater::Coding::Deflate, 15},
        {"raw deflate", BodyInflater::Coding::Deflate, -15},
    };
    for (const Case& c : cases) {
        const std::string data = zlib_compress(text, c.windowBits);
        for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), size_t(65),
                             BodyInflater::kInputSize}) {
            for (size_t room : {size_t(1), size_t(100), size_t(1) << 20}) {
                std::string out;
                EXPECT_EQ(run(c.coding, data, piece, room, &out), BodyInflater::Result::Done)
                    << c.name << " in pieces of " << piece << ", room " << room;
                EXPECT_EQ(out, text) << c.name << " in pieces of " << piece << ", room " << room;
            }
        }
    }
}

TEST(BodyInflater, OutputThatWaitsAfterTheLastInputComesOut)
{
    // Raw deflate whose last bytes copy a long run: all the input is taken
    // while much of the output still waits inside zlib.
    for (const std::string& plain :
         {std::string(5000, 'a'), std::string("ab") + std::string(3000, 'b')}) {
        const std::string data = zlib_compress(plain, -15);
        for (size_t room : {size_t(1), size_t(2), size_t(100)}) {
            std::string out;
            EXPECT_EQ(run(BodyInflater::Coding::Deflate, data, data.size(), room, &out),
                      BodyInflater::Result::Done)
                << "room " << room;
            EXPECT_EQ(out, plain) << "room " << room;
        }
    }
}

TEST(BodyInflater, BrokenDataAndNamesOfCodings)
{
    std::string out;
    EXPECT_EQ(run(BodyInflater::Coding::Gzip, "plain text, not gzip", 5, 100, &out),
              BodyInflater::Result::Error);
    std::string cut = zlib_compress(std::string(5000, 'x'), 15 + 16);
    cut.resize(cut.size() / 2);
    out.clear();
    EXPECT_EQ(run(BodyInflater::Coding::Gzip, cut, 4, 100, &out), BodyInflater::Result::More)
        << "a cut stream wants more; the reader tells it ended";

    struct Name {
        const char* value;
        bool known;
        BodyInflater::Coding coding;
    } names[] = {
        {"gzip", true, BodyInflater::Coding::Gzip},
        {" X-GZIP ", true, BodyInflater::Coding::Gzip},
        {"Deflate", true, BodyInflater::Coding::Deflate},
        {"br", false, BodyInflater::Coding::Gzip},
        {"gzip, br", false, BodyInflater::Coding::Gzip},
        {"", false, BodyInflater::Coding::Gzip},
    };
    for (const Name& n : names) {
        BodyInflater::Coding coding = BodyInflater::Coding::Gzip;
        EXPECT_EQ(BodyInflater::CodingOf(n.value, &coding), n.known) << n.value;
        if (n.known) {
            EXPECT_EQ(coding, n.coding) << n.value;
        }
    }
}
