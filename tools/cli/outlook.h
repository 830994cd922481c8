// SPDX-License-Identifier: GPL-3.0-or-later
// The hourly and daily forecast tables of nimbolo-cli forecast.
#pragma once

// True when the arguments ask for a table (--hourly or --daily) rather
// than a zone's text.
bool is_outlook_request(int argc, char** argv);
// The forecast command for those arguments; its exit status.
int cli_outlook(int argc, char** argv);
