// The tray item's tooltip text: the temperature (with how it feels, when
// that differs) and the conditions, then the record's status line (how old
// the observation is, or what went wrong and when the next attempt comes),
// the same words the information window shows. While an alert is shown,
// the most severe one's event comes first, on a line of its own: it
// matters more than the values. A pure function, so that
// the layout can be checked without a record.
#pragma once

#include <string>

// "9 °C (feels like 6 °C), Light rain" and, on a line of its own, the
// status line; the first line is left out while there are no values
// (`temperature` null), the feels-like part without `feelsLike` (null or
// empty), the second line without a status; `alert` (null or empty for
// none) is the line before them. `nextHours` (null or empty for none), the
// outlook's next hours ("Rain from 3 pm, 80 %"), follows the values' line.
std::string tray_tooltip_text(const char* temperature, const char* feelsLike,
                              const char* conditions, const char* status,
                              const char* alert = nullptr, const char* nextHours = nullptr);
