// SPDX-License-Identifier: GPL-3.0-or-later
// The values the applet can use, where a setting's stored type allows
// more: the update frequency, the proxy port, the location's codes and the
// service addresses, the unit of each quantity. nimbolo-cli settings refuses others; the update cycle
// checks the proxy port again, since the file may be edited by hand.
#pragma once

#include "settings/SettingsFile.h"

// The longest update interval, in minutes (the preferences window's range).
constexpr int32 kMaxUpdateSpeed = 60;
constexpr int32 kMaxPort = 65535;

// A port a connection can be made to: 1 to 65535.
constexpr bool is_usable_port(int32 port)
{
    return port >= 1 && port <= kMaxPort;
}

// Four letters or digits.
[[nodiscard]] bool is_station_code(const char* text);
// A forecast zone as the list stores it (two letters, "Z", three digits, in
// either case) or "------" for none.
[[nodiscard]] bool is_zone_code(const char* text);

// Null when `field` (the setting's field, or its value as parsed) holds a
// value the applet can use; otherwise the values it can, in words, for a
// message ("minutes from 0 (never) to 60").
[[nodiscard]] const char* setting_value_refusal(const WSetting& setting, const void* field);
