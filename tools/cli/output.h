// SPDX-License-Identifier: GPL-3.0-or-later
// What nimbolo-cli writes to standard output and standard error: text from
// the network or from a file (alerts, forecasts, stored settings) shown
// safely on a terminal, as weather/UnknownGroup.h describes, and the end of
// the output, whose failure is said rather than only returned.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "weather/UnknownGroup.h"

// Writes `text` to `out` with its control bytes escaped.
void put_text(FILE* out, std::string_view text, TerminalLines lines);

// The command's line "nimbolo-cli COMMAND: MESSAGE" on stderr, the message
// escaped; the prefix as the language punctuates it ("nimbolo-cli
// forecast : " in French), as the messages with the prefix in their
// translation are.
void put_command_message(const char* command, std::string_view message);

// Flushes standard output: 0, or 1 after the line "nimbolo-cli COMMAND:
// cannot write the output: REASON" on stderr (COMMAND left out when null).
[[nodiscard]] int finish_output(const char* command);
