// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a subcommand's input from standard input.
#pragma once

#include <cstddef>
#include <string>

// Reads all of standard input into `text`, at most `limit` bytes. False,
// after a one-line message on stderr naming `command`, when reading fails
// or the input is larger.
[[nodiscard]] bool read_standard_input(const char* command, size_t limit, std::string& text);

// Copies a code of `length` characters (checked by the caller) into `code`
// of length + 1 bytes, in upper case.
void copy_code_upper(char* code, const char* text, size_t length);
