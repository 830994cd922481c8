// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DataIO.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Exercises the in-memory stream BMallocIO: growth, reading, seeking, writing past the end and
// resizing. Each test builds its own stream, and contents() copies the whole buffer with its
// explicit length, so that zero bytes inside the data are compared too.
std::string contents(const BMallocIO& io)
{
    return std::string(static_cast<const char*>(io.Buffer()), io.BufferLength());
}

} // namespace

TEST(MallocIO, WriteAdvancesAndGrows)
{
    BMallocIO io;
    io.SetBlockSize(3); // force several reallocations
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(io.Write("abcd", 4), 4);
    EXPECT_EQ(io.BufferLength(), 400u);
    EXPECT_EQ(io.Position(), 400);
    // The last of the 100 four-byte writes begins at 99 * 4 = 396.
    EXPECT_EQ(contents(io).substr(396), "abcd");
}

TEST(MallocIO, ReadGivesBytesThenZeroAtEnd)
{
    BMallocIO io;
    io.Write("hello world", 11);
    EXPECT_EQ(io.Seek(6, SEEK_SET), 6);
    char buffer[16] = {};
    // From position 6 only 11 - 6 = 5 bytes are left; the zeroed buffer supplies the terminator
    // for the string comparison.
    EXPECT_EQ(io.Read(buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(io.Position(), 11);
    EXPECT_EQ(io.Read(buffer, sizeof(buffer)), 0);
}

TEST(MallocIO, SeekModesAndBadPositions)
{
    BMallocIO io;
    io.Write("0123456789", 10);
    // 10 - 3 = 7, and the relative seek below then gives 7 - 2 = 5.
    EXPECT_EQ(io.Seek(-3, SEEK_END), 7);
    EXPECT_EQ(io.Seek(-2, SEEK_CUR), 5);
    EXPECT_EQ(io.Seek(0, SEEK_SET), 0);
    EXPECT_LT(io.Seek(-1, SEEK_SET), 0);
    EXPECT_LT(io.Seek(0, 7), 0);
    EXPECT_EQ(io.Position(), 0) << "a failed seek leaves the position alone";
}

TEST(MallocIO, WritePastEndFillsGapWithZeros)
{
    BMallocIO io;
    io.Write("ab", 2);
    EXPECT_EQ(io.WriteAt(5, "z", 1), 1);
    // The length 6 is given because a plain literal would end at its first zero.
    EXPECT_EQ(contents(io), std::string("ab\0\0\0z", 6));
    EXPECT_EQ(io.Position(), 2) << "WriteAt does not move the position";
}

TEST(MallocIO, SetSizeTruncatesAndExtends)
{
    BMallocIO io;
    io.Write("abcdef", 6);
    EXPECT_EQ(io.SetSize(3), B_OK);
    EXPECT_EQ(contents(io), "abc");
    EXPECT_EQ(io.SetSize(5), B_OK);
    EXPECT_EQ(contents(io), std::string("abc\0\0", 5));
    EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
}
