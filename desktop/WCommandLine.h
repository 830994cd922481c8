// SPDX-License-Identifier: GPL-3.0-or-later
// The applet's command line: --help and --version print and end the
// program; --verbose runs it with its diagnostics on the terminal; anything
// else is refused. Everything the applet does otherwise follows from its
// settings file, which the preferences window and nimbolo-cli settings
// change.
#pragma once

#include <cstdio>

// What main does next.
enum class CommandLineAction { Run, Exit };

// What a Run is asked to do besides.
enum class Diagnostics { Quiet, Written };

// Reads the arguments (argv[0] is the program): with none, Run. --help or
// -h prints the usage to `out`, --version or -V the version; both Exit
// with status 0. --verbose or -v alone Runs with `*diagnostics` Written
// (Quiet otherwise). Any other argument prints one line to `err` and Exits
// with status 2.
[[nodiscard]] CommandLineAction handle_command_line(int argc, char** argv, FILE* out, FILE* err,
                                                    int* exitStatus, Diagnostics* diagnostics);

// Turns the program's diagnostics on: the decoder's unknown groups are
// written to stdout, by this process and by the tray and desktop hosts it
// starts (through NIMBOLO_DEBUG=1 in the environment). Call it before any
// thread is started.
void write_diagnostics();
