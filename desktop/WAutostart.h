// SPDX-License-Identifier: GPL-3.0-or-later
// "Start at login": the applet's entry in the desktop's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), which session
// managers read at login.
//
// The entry starts the program file given to set_autostart, by its absolute
// path, quoted as desktop entries quote an Exec key, so that a path with
// spaces, quotes or a dollar sign starts that very file and nothing else.
// Its comment is English and, beside it, in the user's language
// (Comment[de]=...) when the catalogue has that language.
// Whether the applet starts at login is read from the entry itself: one that
// is missing, Hidden=true or has X-GNOME-Autostart-enabled=false does not
// start it.
#pragma once

#include <string>

#include "support/SupportDefs.h"

constexpr char kAutostartFileName[] = "nimbolo.desktop";

// The entry's path; empty when no settings folder can be found.
std::string autostart_path();
[[nodiscard]] bool autostart_enabled();
// Writes the entry (a new file renamed into place) or removes it.
[[nodiscard]] status_t set_autostart(bool enabled, const std::string& program);

// `program` as one argument of an Exec key, with the escapes of the desktop
// entry format: quoted when it holds a space or a reserved character, `"`,
// `` ` ``, `$` and `\` escaped inside the quotes, `%` doubled, and every
// backslash doubled once more as the file format asks (line breaks and tabs
// as the format's \n, \t and \r).
std::string exec_argument(const std::string& program);
