// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "http/HTTPUtils.h"
#include "http/tests/TestStreams.h"

TEST(IoPrintf, FormatsAndWritesOnce)
{
    ScriptedIO stream;
    EXPECT_EQ(io_printf(&stream, "%s %d\r\n", "GET", 42), 8);
    ASSERT_EQ(stream.writes.size(), 1u);
    EXPECT_EQ(stream.writes[0], "GET 42\r\n");
}

TEST(IoPrintf, LongOutputIsCutAt4095Characters)
{
    ScriptedIO stream;
    std::string big(10000, 'x');
    EXPECT_EQ(io_printf(&stream, "%s", big.c_str()), 4095);
    ASSERT_EQ(stream.writes.size(), 1u);
    EXPECT_EQ(stream.writes[0], big.substr(0, 4095));
}

TEST(IoPrintf, EmptyOutputWritesNothingAndShortWriteIsPassedOn)
{
    ScriptedIO stream;
    EXPECT_EQ(io_printf(&stream, "%s", ""), 0);
    EXPECT_TRUE(stream.writes.empty());
    stream.writeLimit = 3;
    EXPECT_EQ(io_printf(&stream, "abcdef"), 3) << "a partial write is not retried";
    stream.failWrites = 1;
    EXPECT_EQ(io_printf(&stream, "abc"), B_IO_ERROR);
}

TEST(IoGetline, StopsBehindTheTerminatorAndKeepsTheRest)
{
    ScriptedIO stream("ab\r\ncd");
    char line[16];
    ASSERT_EQ(io_getline(&stream, line, sizeof(line), '\n'), line);
    EXPECT_STREQ(line, "ab\r");
    EXPECT_EQ(stream.Rest(), "cd");
    EXPECT_EQ(stream.reads, 4) << "one Read call per byte";
}

TEST(IoGetline, LongLineIsCutAndItsRestIsTheNextLine)
{
    ScriptedIO stream("abcdefgh\nz");
    char line[4];
    ASSERT_NE(io_getline(&stream, line, sizeof(line), '\n'), nullptr);
    EXPECT_STREQ(line, "abc");
    ASSERT_NE(io_getline(&stream, line, sizeof(line), '\n'), nullptr);
    EXPECT_STREQ(line, "def");
    ASSERT_NE(io_getline(&stream, line, sizeof(line), '\n'), nullptr);
    EXPECT_STREQ(line, "gh");
    EXPECT_EQ(io_getline(&stream, line, sizeof(line), '\n'), nullptr);
    EXPECT_STREQ(line, "z") << "the partial line stays in the buffer";
}

TEST(IoGetline, EndOrErrorGivesNullAndSizeOneReadsNothing)
{
    ScriptedIO empty("");
    char line[8] = "junk";
    EXPECT_EQ(io_getline(&empty, line, sizeof(line), '\n'), nullptr);
    EXPECT_STREQ(line, "");

    ScriptedIO failing("ab");
    failing.failAtEnd = true;
    EXPECT_EQ(io_getline(&failing, line, sizeof(line), '\n'), nullptr);
    EXPECT_STREQ(line, "ab");

    ScriptedIO stream("abc");
    EXPECT_EQ(io_getline(&stream, line, 1, '\n'), line);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(stream.reads, 0);
}
