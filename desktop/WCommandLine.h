// The applet's command line: --help and --version print and end the
// program; anything else is refused. Everything the applet does otherwise
// follows from its settings file, which the preferences window and
// nimbolo-cli settings change.
#pragma once

#include <cstdio>

// What main does next.
enum class CommandLineAction { Run, Exit };

// Reads the arguments (argv[0] is the program): with none, Run. --help or
// -h prints the usage to `out`, --version or -V the version; both Exit
// with status 0. Any other argument prints one line to `err` and Exits
// with status 2.
[[nodiscard]] CommandLineAction handle_command_line(int argc, char** argv, FILE* out, FILE* err,
                                                    int* exitStatus);
