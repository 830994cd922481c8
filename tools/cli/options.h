// SPDX-License-Identifier: GPL-3.0-or-later
// The options of nimbolo-cli's subcommands: an option that takes a value
// names itself when the value is missing.
#pragma once

// For the option at argv[*index], which takes a value: true with the value
// in *value and *index moved onto it; false, after the line
// "nimbolo-cli COMMAND: --option needs a value" on stderr, when the
// arguments end there.
[[nodiscard]] bool option_value(const char* command, int argc, char** argv, int* index,
                                const char** value);
