// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/FontFile.h"

using display::FontFile;

namespace
{

// Checks that font bytes read through a FreeType stream match the file's own, and that nearby or
// repeated reads seldom reach the file. The fixture writes a scratch file before each of its tests
// and deletes it afterwards. A test opens a FontFile on it, takes the stream and calls its read
// callback directly, as FreeType would. Expected bytes are recomputed with byte_at, and FileReads
// tells how many trips to the file were made.
constexpr unsigned long kBlock = FontFile::kBlockSize;
// The odd 123 bytes make the file end inside a block, so a read cut at the end of the file does
// not also stop at a block's edge.
constexpr unsigned long kFileSize = (FontFile::kBlockCount + 2) * kBlock + 123;

unsigned char byte_at(unsigned long offset)
{
    // The second term keeps the pattern from repeating every 256 bytes: offset 0 gives 0, but
    // offset 256 gives 1792 + 1, which the mask turns into 1. Without it, bytes from a wrong block
    // could look right.
    return static_cast<unsigned char>((offset * 7 + offset / 251) & 0xff);
}

// A scratch file of kFileSize bytes whose every byte tells its offset.
class FontFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkstemp puts the unique name in place of the X's.
        char pattern[] = "/tmp/nimbolo-fontfile-XXXXXX";
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        fPath = pattern;
        std::ofstream out(fPath, std::ios::binary);
        for (unsigned long i = 0; i < kFileSize; i++)
            out.put(char(byte_at(i)));
    }
    void TearDown() override { unlink(fPath.c_str()); }

    std::string fPath;
};

} // namespace

TEST_F(FontFileTest, PiecesAnywhereReadTheirBytes)
{
    struct Case {
        const char* name;
        unsigned long offset;
        unsigned long count;
        unsigned long expected; // bytes returned
    };
    // The order matters, since one FontFile serves all cases and each starts with the blocks the
    // earlier ones left behind. Reading 10 bytes at kBlock - 3 takes 3 from one block and 7 from
    // the next.
    const Case cases[] = {
        {"start", 0, 16, 16},
        {"inside the held block", 100, 2, 2},
        {"up to the block's end", kBlock - 8, 8, 8},
        {"across a block's end", kBlock - 3, 10, 10},
        {"back before the held block", 5, 4, 4},
        {"a whole block", kBlock, kBlock, kBlock},
        {"larger than a block", 10, kBlock + 500, kBlock + 500},
        {"the last bytes", kFileSize - 4, 4, 4},
        {"past the end: cut", kFileSize - 4, 64, 4},
        {"large past the end: cut", kFileSize - kBlock - 10, 2 * kBlock, kBlock + 10},
        {"at the end", kFileSize, 4, 0},
        {"beyond the end", kFileSize + 100, 4, 0},
    };
    FontFile file;
    ASSERT_TRUE(file.Open(fPath.c_str()));
    FT_Stream stream = file.Stream();
    ASSERT_EQ(stream->size, kFileSize);
    for (const Case& c : cases) {
        // One byte more than asked for, as a guard that must still be 0xee after the read.
        std::vector<unsigned char> buffer(c.count + 1, 0xee);
        unsigned long got = stream->read(stream, c.offset, buffer.data(), c.count);
        ASSERT_EQ(got, c.expected) << c.name;
        for (unsigned long i = 0; i < got; i++)
            ASSERT_EQ(buffer[i], byte_at(c.offset + i)) << c.name << ", byte " << i;
        EXPECT_EQ(buffer[c.count], 0xee) << c.name << ": wrote past the count";
    }
}

TEST_F(FontFileTest, SeeksAreCheckedAgainstTheSize)
{
    FontFile file;
    ASSERT_TRUE(file.Open(fPath.c_str()));
    FT_Stream stream = file.Stream();
    // In FreeType's read callback a count of 0 means a seek, and the result is then an error code,
    // with 0 for success. The size itself is still a valid position.
    EXPECT_EQ(stream->read(stream, 0, nullptr, 0), 0u);
    EXPECT_EQ(stream->read(stream, kFileSize, nullptr, 0), 0u);
    EXPECT_NE(stream->read(stream, kFileSize + 1, nullptr, 0), 0u) << "a seek past the end fails";
}

TEST_F(FontFileTest, SmallPiecesNearEachOtherTakeOneRead)
{
    FontFile file;
    ASSERT_TRUE(file.Open(fPath.c_str()));
    FT_Stream stream = file.Stream();
    unsigned char two[2];
    // A table's records, two bytes at a time, all in the first block.
    for (unsigned long offset = 0; offset + 2 <= kBlock; offset += 2)
        ASSERT_EQ(stream->read(stream, offset, two, 2), 2u);
    EXPECT_EQ(file.FileReads(), 1u);
    ASSERT_EQ(stream->read(stream, kBlock + 1, two, 2), 2u);
    EXPECT_EQ(file.FileReads(), 2u) << "the next block is read once";
}

TEST_F(FontFileTest, PiecesGoingBackAndForthBetweenTablesAreReadOnce)
{
    FontFile file;
    ASSERT_TRUE(file.Open(fPath.c_str()));
    FT_Stream stream = file.Stream();
    // A glyph index, its location, its metrics and its outline, far apart
    // in the file, for glyph after glyph.
    const unsigned long places[] = {10, 5 * kBlock + 20, kBlock + 7, 3 * kBlock + 4000};
    unsigned char four[4];
    // The shift of 0 to 7 varies the offsets without leaving a place's block. The 120 reads cost
    // four file reads only if all four blocks stay held together.
    for (int glyph = 0; glyph < 30; glyph++) {
        for (unsigned long place : places) {
            ASSERT_EQ(stream->read(stream, place + glyph % 8, four, 4), 4u);
            for (unsigned long i = 0; i < 4; i++)
                ASSERT_EQ(four[i], byte_at(place + glyph % 8 + i)) << glyph;
        }
    }
    EXPECT_EQ(file.FileReads(), std::size(places)) << "each place's block is read once";
}

TEST(FontFile, MissingOrEmptyFilesDoNotOpen)
{
    FontFile missing;
    EXPECT_FALSE(missing.Open("/nonexistent/font.ttf"));
    // Unlike the missing path, /dev/null can be opened, so this reaches the check for a size of
    // zero.
    FontFile empty;
    EXPECT_FALSE(empty.Open("/dev/null")) << "no size, no face";
}
