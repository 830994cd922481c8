// SPDX-License-Identifier: GPL-3.0-or-later
// The line written for a group that no decoder takes: printable groups as
// they are, everything a terminal would act on escaped, long groups cut.

#include <string>

#include <gtest/gtest.h>

#include "weather/UnknownGroup.h"

namespace
{

std::string line_for(const std::string& group)
{
    char line[kUnknownLineSize];
    size_t n = format_unknown_group(group.c_str(), line);
    EXPECT_LE(n, sizeof(line));
    return std::string(line, n);
}

} // namespace

TEST(UnknownGroup, ShownSafelyForATerminal)
{
    const std::string max(64, 'A');
    const std::string esc64(64, '\x1b');
    std::string escaped64;
    for (int i = 0; i < 64; i++)
        escaped64 += "\\x1b";
    struct Case {
        std::string group;
        std::string shown; // between the quotes and after them
    } const cases[] = {
        {"RMK", "RMK\""},
        {"1 1/2SM", "1 1/2SM\""},
        {"20/15</pre>", "20/15</pre>\""},
        {"", "\""},
        {"AO2\r", "AO2\\r\""},
        {"\tA3002", "\\tA3002\""},
        // An escape sequence that would clear the screen and retitle the
        // window.
        {"\x1b[2J\x1b]0;x\x07", "\\x1b[2J\\x1b]0;x\\x07\""},
        {"\x7f\x80\x9b\xff", "\\x7f\\x80\\x9b\\xff\""},
        {"\x01\x1f ~", "\\x01\\x1f ~\""},
        // Escapes in the text itself stay apart from the ones added.
        {"a\\x1b\"b", "a\\\\x1b\\\"b\""},
        {max, max + "\""},
        {max + "B", max + "\"..."},
        {std::string(100000, 'A'), max + "\"..."},
        {esc64, escaped64 + "\""},
        {esc64 + "\x1b", escaped64 + "\"..."},
        {std::string(63, 'A') + "\xff" + "B", std::string(63, 'A') + "\\xff\"..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_for(c.group), "unknown metar token \"" + c.shown + "\n")
            << "group of " << c.group.size() << " bytes";
    }
}

TEST(TerminalText, ControlBytesEscapedPrintableUtf8Kept)
{
    struct Case {
        const char* name;
        std::string text;
        std::string oneLine; // TerminalLines::Escape
        std::string kept;    // TerminalLines::Keep
    } const cases[] = {
        {"plain", "Winter Storm Warning", "Winter Storm Warning", "Winter Storm Warning"},
        {"UTF-8 of two, three and four bytes", "Zürich – 5 °C ☃ 🌧", "Zürich – 5 °C ☃ 🌧",
         "Zürich – 5 °C ☃ 🌧"},
        {"line breaks", "one\ntwo\r\nthree", "one\\x0atwo\\r\\x0athree", "one\ntwo\nthree"},
        {"lone CR overwrites a line", "safe\rEVIL", "safe\\rEVIL", "safe\\rEVIL"},
        {"tab", "a\tb", "a\\tb", "a\tb"},
        {"title, clear, bell, backspace", "\x1b]0;pwned\x07\x1b[2Jx\b\b",
         "\\x1b]0;pwned\\x07\\x1b[2Jx\\x08\\x08", "\\x1b]0;pwned\\x07\\x1b[2Jx\\x08\\x08"},
        {"C1 CSI and OSC in UTF-8", "a\xc2\x9b" "2Jb\xc2\x9d", "a\\xc2\\x9b2Jb\\xc2\\x9d",
         "a\\xc2\\x9b2Jb\\xc2\\x9d"},
        {"lone C1 bytes", "\x9b\x85", "\\x9b\\x85", "\\x9b\\x85"},
        {"DEL and NUL", std::string("a\x7f\0b", 4), "a\\x7f\\x00b", "a\\x7f\\x00b"},
        {"not UTF-8", "\xff\xc3(\xe2\x82\xed\xa0\x80\xf4\x90\x80\x80\xc0\xaf",
         "\\xff\\xc3(\\xe2\\x82\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\\xc0\\xaf",
         "\\xff\\xc3(\\xe2\\x82\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\\xc0\\xaf"},
        {"cut sequence at the end", "ab\xe2\x98", "ab\\xe2\\x98", "ab\\xe2\\x98"},
        {"backslashes and quotes stay", "a\\b \"c\"", "a\\b \"c\"", "a\\b \"c\""},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_text(c.text, TerminalLines::Escape), c.oneLine) << c.name;
        EXPECT_EQ(terminal_text(c.text, TerminalLines::Keep), c.kept) << c.name;
    }
    // Whatever comes in, no byte a terminal acts on goes out.
    std::string every;
    for (int c = 0; c < 256; c++)
        every += static_cast<char>(c);
    for (TerminalLines lines : {TerminalLines::Escape, TerminalLines::Keep}) {
        std::string shown = terminal_text(every + "\xc2\x80\xc2\x9f", lines);
        for (size_t i = 0; i < shown.size(); i++) {
            unsigned char c = static_cast<unsigned char>(shown[i]);
            bool allowed = (c >= 0x20 && c < 0x7f) ||
                           (lines == TerminalLines::Keep && (c == '\n' || c == '\t'));
            EXPECT_TRUE(allowed) << "byte " << int(c) << " at " << i;
        }
    }
}

TEST(UnknownGroup, LinesAreWrittenToStandardOutputInOrder)
{
    // More lines of the longest form than the buffer takes at once, then a
    // short one: every line comes out whole and in order.
    const std::string longGroup(200, '\x1b');
    std::string expected;
    set_unknown_group_output(UnknownGroupOutput::Listed);
    testing::internal::CaptureStdout();
    {
        WUnknownGroupLines lines;
        for (int i = 0; i < 20; i++) {
            lines.Add(longGroup.c_str());
            expected += line_for(longGroup);
        }
        lines.Add("AO2\x1b[31m");
        expected += "unknown metar token \"AO2\\x1b[31m\"\n";
        lines.Flush();
        lines.Add("SLP966");
        expected += "unknown metar token \"SLP966\"\n";
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST(UnknownGroup, NothingIsWrittenUnlessAskedFor)
{
    // What an object takes is decided as it is made: a change of the
    // output meanwhile does not cut a report's lines in two.
    set_unknown_group_output(UnknownGroupOutput::Quiet);
    testing::internal::CaptureStdout();
    {
        WUnknownGroupLines lines;
        lines.Add("RMK");
        set_unknown_group_output(UnknownGroupOutput::Listed);
        lines.Add("AO2");
    }
    {
        WUnknownGroupLines lines;
        lines.Add("SLP966");
        set_unknown_group_output(UnknownGroupOutput::Quiet);
        lines.Add("T00890078");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "unknown metar token \"SLP966\"\nunknown metar token \"T00890078\"\n");
    EXPECT_EQ(unknown_group_output(), UnknownGroupOutput::Quiet);
}
