// The tray item's tooltip text: the temperature and the conditions, then
// the record's status line (how old the observation is, or what went wrong
// and when the next attempt comes), the same words the information window
// shows. A pure function, so that the layout can be checked without a
// record.
#pragma once

#include <string>

// "12 °C, Scattered clouds" and, on a line of its own, the status line; the
// first line is left out while there are no values (`temperature` null),
// the second without a status.
std::string tray_tooltip_text(const char* temperature, const char* conditions, const char* status);
