// SPDX-License-Identifier: GPL-3.0-or-later
// A printf format filled in as a std::string: how a translated sentence
// with its values in it is made, so that each language orders the values
// as its grammar wants ("%2$s %1$s" in a translation).
#pragma once

#include <string>

// The text of `format` with its arguments, whatever its length.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
