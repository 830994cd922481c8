// SPDX-License-Identifier: GPL-3.0-or-later
// The program's texts in the user's language, through glibc's gettext.
//
// Every text a user sees is written in English in the source and wrapped
// in one of the markers below; xgettext collects them into po/nimbolo.pot
// (keywords _, N_, C_:1c,2, P_:1,2) and each language's catalogue
// is looked up in the "nimbolo" domain. Lookups name the domain, so a
// library that never saw start_translations() still finds the catalogue a
// program bound.
//
// Only the texts shown change with the language: the process keeps the C
// locale for numbers, times and character classes, so that settings,
// reports and HTTP read and write the same bytes under every LANG (no
// comma for a point, no "Di" for "Tue", no Turkish dotless i in a header
// name); a displayed value takes the user's forms from the functions below
// and from locale/DisplayTime.h.
#pragma once

#include <libintl.h>
#include <locale.h>

#include <string>

inline constexpr const char kTextDomain[] = "nimbolo";

// Looks a text up now. The empty text stays empty: gettext would give the
// catalogue's header for it, and tables hold empty entries.
#define _(text) translate_text(text)
// Marks a text whose lookup happens later, where it is shown (tables).
#define N_(text) text
// A text whose English is ambiguous on its own ("Wind" the row, "Wind"
// the menu), told apart by a context that is never shown.
#define C_(context, text) translate_in_context(context "\004" text, text)
// The form of a text for the count n, by the language's plural rule.
#define P_(singular, plural, n) dngettext(kTextDomain, singular, plural, n)

inline const char* translate_text(const char* text)
{
    return text[0] == '\0' ? text : dgettext(kTextDomain, text);
}

// The text in context when the catalogue has it, else text itself.
// format_arg lets gcc check the printf arguments of a C_ format as it
// checks those of a plain literal.
const char* translate_in_context(const char* key, const char* text) __attribute__((format_arg(2)));

// Takes the user's locale from the environment for the messages (and
// whatever else is not named here) and binds the program's catalogues:
// those of the build tree when the program runs from there, else those
// installed beside the program. Numbers and times stay C, characters
// C.UTF-8 (UTF-8 text, ASCII case rules). Called once at the start of each
// program, before any thread.
void start_translations();

// The C locale, for the _l functions (strftime_l, strptime_l) of code
// whose text goes to the network or to files: C whatever the process's
// locale is.
locale_t c_locale();

// The decimal separator of the user's LC_NUMERIC (",", "." ...), for
// values shown to the user only.
const std::string& display_decimal_point();

// A number formatted with printf's C rules ("%.1f" ...) shown with the
// user's decimal separator.
std::string localize_decimal(std::string formatted);

// `value` with `digits` decimals and the user's separator: "2.5", "2,5".
std::string display_decimal(double value, int digits);
