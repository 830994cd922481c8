// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the program tells the user about a problem.
//
// alert() formats its arguments after the prefix "Nimbolo Error: " into 256
// bytes (terminator included; longer text is cut) and hands the text to the
// current sink. It never blocks and may be called from any thread. The
// default sink writes the text and a line feed to stderr; the interface kit
// installs one that opens an asynchronous alert box.
#pragma once

constexpr int kAlertTextSize = 256;

void alert(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A sink receives the finished text; it must return without waiting for the
// user, and may be called from several threads at once.
using alert_sink = void (*)(const char* text);

// Installs a sink (nullptr restores the default) and returns the previous one.
alert_sink set_alert_sink(alert_sink sink);
