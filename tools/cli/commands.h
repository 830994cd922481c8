// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands of nimbolo-cli. Each takes the arguments after its own
// name and returns the process exit status: 0 on success, non-zero after a
// one-line message on stderr.
#pragma once

int cli_alerts(int argc, char** argv);
int cli_decode(int argc, char** argv);
int cli_forecast(int argc, char** argv);
int cli_fetch(int argc, char** argv);
int cli_places(int argc, char** argv);
int cli_search(int argc, char** argv);
int cli_serve(int argc, char** argv);
int cli_settings(int argc, char** argv);
int cli_weather(int argc, char** argv);
