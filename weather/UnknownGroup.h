// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostic line for a METAR group that no decoder takes:
//
//     unknown metar token "GROUP"
//
// The group comes from the network and may hold anything, so it is shown
// safely for a terminal: tab and carriage return as \t and \r, the other
// control bytes, DEL and the bytes from 0x80 on as \xHH (two lower-case
// hex digits), and a backslash and a quote as \\ and \" so that the shown
// text reads back unambiguously. At most the first kUnknownGroupShown bytes
// of the group are shown; a longer group has "..." after the closing quote.
// A group of printable ASCII up to that length appears exactly as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kUnknownGroupShown = 64;
// The prefix, every shown byte escaped to four characters, the closing
// quote, "..." and the line feed.
constexpr size_t kUnknownLineSize =
    sizeof("unknown metar token \"") - 1 + 4 * kUnknownGroupShown + sizeof("\"...\n") - 1;

// Writes the line for `group` (zero-terminated) into `line`, without a
// terminator; its length.
[[nodiscard]] size_t format_unknown_group(const char* group, char (&line)[kUnknownLineSize]);

// Whether the decoders write these lines at all. A program lists them when
// asked to: by default only when the environment holds NIMBOLO_DEBUG=1
// (read at the first report of the process), or from the moment it calls
// set_unknown_group_output. Any thread.
enum class UnknownGroupOutput { Quiet, Listed };
void set_unknown_group_output(UnknownGroupOutput output);
[[nodiscard]] UnknownGroupOutput unknown_group_output();

// The lines of the unknown groups of one report, gathered and written to
// stdout in one piece (nothing at all when the output is Quiet as the
// object is made): one stdio call per report (or per buffer full), so
// lines of reports decoded on several threads do not interleave and each
// line costs no lock of its own. Written when the buffer cannot take
// another line, on Flush and when destroyed. One thread uses an object.
class WUnknownGroupLines
{
public:
    WUnknownGroupLines()
        : fListed(unknown_group_output() == UnknownGroupOutput::Listed)
    {
    }
    ~WUnknownGroupLines() { Flush(); }
    WUnknownGroupLines(const WUnknownGroupLines&) = delete;
    WUnknownGroupLines& operator=(const WUnknownGroupLines&) = delete;

    void Add(const char* group);
    void Flush();

private:
    bool fListed;
    size_t fLength = 0;
    char fBuffer[8 * kUnknownLineSize];
};

// Other text from the network or a file (an alert's words, a stored
// setting), shown on a terminal in the same way: printable ASCII and
// well-formed UTF-8 as they are; the other control bytes, DEL, the C1
// controls (U+0080 to U+009F) and bytes that are not UTF-8 as \xHH, tab
// and carriage return as \t and \r. With TerminalLines::Keep the text's
// line breaks (LF, CR LF) and tabs stay as they are, a line break as LF.
enum class TerminalLines { Escape, Keep };
[[nodiscard]] std::string terminal_text(std::string_view text, TerminalLines lines);
