// SPDX-License-Identifier: GPL-3.0-or-later
// Times, dates and decimals as the user's locale shows them, for the texts
// a user reads only (the process itself keeps C times and numbers, see
// Translate.h): the clock of LC_TIME without seconds ("21:59" in de_DE,
// "9:59 PM" in en_US), its weekday and month names, the decimal separator
// of LC_NUMERIC. The C locale keeps the applet's own forms: "9:59 pm",
// "3 pm", "Mon 4".
//
// The forms are read once from the environment (LC_ALL, LC_TIME,
// LC_NUMERIC, LANG) at the first call; set_display_locale() replaces them.
// Safe from any thread.
#pragma once

#include <cstddef>
#include <ctime>

// A clock time to the minute, or to the hour for times on the hour
// ("3 pm", "15:00").
enum class ClockForm { Hour, Minute };

// The clock time hour:minute (0..23, 0..59) in the user's form: "9:59 pm"
// (C), "9:59 PM" (en_US), "21:59" (de_DE, fr_FR); Hour: "3 pm", "3 PM",
// "15:00". Always terminated; the length written.
size_t display_clock(int hour, int minute, ClockForm form, char* text, size_t size);

// True when the user's clock counts twelve hours with am/pm (C, en_US),
// where "noon" and "midnight" say 12:00 unambiguously; false for a
// 24-hour clock ("12:00", "00:00" are plain there).
bool display_clock_has_day_halves();

// The weekday's short name and the day of the month: "Mon 4" (C, en_US),
// "Mo 4" (de_DE), "lun. 4" (fr_FR). Uses tm_wday and tm_mday.
size_t display_weekday_day(const tm& parts, char* text, size_t size);

// The short weekday, the day and the short month: "Mon 4 Jan" (C),
// "Mo 4 Jan" (de_DE), "lun. 4 janv." (fr_FR). Uses tm_wday, tm_mday, tm_mon.
size_t display_date(const tm& parts, char* text, size_t size);

// The weekday's full name: "Monday", "Montag", "lundi". Uses tm_wday.
size_t display_weekday(const tm& parts, char* text, size_t size);

// Takes the forms of the locale `name` ("de_DE.UTF-8"; "" for the
// environment's). For programs that choose a locale themselves, and tests.
// False (the forms unchanged) when the locale is not there.
bool set_display_locale(const char* name);
