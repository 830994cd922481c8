// SPDX-License-Identifier: GPL-3.0-or-later
// The forms behind DisplayTime.h and display_decimal_point(): what the
// user's locale makes of a clock time and a decimal. Private to the kit.
#pragma once

#include <locale.h>

#include <string>

struct DisplayForms {
    locale_t locale;    // LC_TIME and LC_NUMERIC of the user
    bool own;           // the C locale: the applet's own "9:59 pm"
    std::string minute; // strftime format of a clock time: "%H:%M", "%-I:%M %p"
    std::string hour;   // the same to the hour: "%H:%M", "%-I %p"
    std::string point;  // the decimal separator: ".", ","
};

// The forms in use (read from the environment at the first call).
const DisplayForms& display_forms();
