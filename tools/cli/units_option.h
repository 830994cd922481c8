// SPDX-License-Identifier: GPL-3.0-or-later
// The --units option of nimbolo-cli: "temp=C,wind=kn,pressure=hPa", a unit
// for any of the quantities temp, wind, pressure, vis and precip.
#pragma once

class WPrefs;

// Sets the unit settings of `prefs` that `list` names; false, after one
// line on stderr ("nimbolo-cli COMMAND: ..." naming the units allowed),
// for a quantity or unit it does not know. Nothing is set then.
[[nodiscard]] bool apply_units_option(const char* command, const char* list, WPrefs* prefs);
