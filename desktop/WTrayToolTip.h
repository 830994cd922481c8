// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item's tooltip: a title and a text. Some hosts show the title
// alone (lxqt-panel), so the title says what matters most: the place, the
// temperature and the conditions. The text holds the rest: the most severe
// alert's event (while one is shown), how the temperature feels (when that
// differs), and the record's status line (how old the observation is, or
// what went wrong and when the next attempt comes), the same words the
// information window shows, and the wind with its gusts and how its
// direction varies. A pure function, so that the layout can be
// checked without a record.
#pragma once

#include <string>
#include <vector>

struct TrayToolTip {
    std::string title;
    std::string text;
};

// Title: "Seattle-Tacoma Intl — 9 °C, Light rain" (the place alone while
// there are no values, `temperature` null; without the conditions when
// they are null or empty). Text, one line each when there is one: `alert`,
// "Feels like 6 °C" (`feelsLike` null or empty: none), "Wind 25 kph South,
// gusts 40" (`wind` null or empty: none), the outlook's next hours
// (`nextHours`, "Rain from 3 pm, 80 %"; null or empty: none), `status`.
TrayToolTip tray_tooltip(const char* place, const char* temperature, const char* feelsLike,
                         const char* conditions, const char* status, const char* alert = nullptr,
                         const char* wind = nullptr, const char* nextHours = nullptr);

// Another place of the list, for the tooltip's list of places: its name
// and temperature ("9 °C"; empty while it has none to show).
struct TrayPlace {
    std::string name;
    std::string temperature;
};

// Adds the other places of the list to the tooltip's text, after the rest
// and in the list's order, one line each: "Lyon — 9 °C", "Lyon — ?"
// without a temperature. The title stays the place shown. No places: the
// tooltip is left as it is.
void add_tray_places(TrayToolTip* tip, const std::vector<TrayPlace>& others);
