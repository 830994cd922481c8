// SPDX-License-Identifier: GPL-3.0-or-later
// Stations of the built-in list, for the subcommands that take a code.
#pragma once

#include "settings/SettingValues.h" // is_station_code, is_zone_code

struct WLocation;

// The first station of the tree with this code (upper case), or nullptr.
const WLocation* find_station(const WLocation* node, const char* code);

class WPrefs;

// Chooses the station `code` (upper case) in the preferences, with its
// name and zone from the built-in list; a station the list lacks is named
// by its code and has no zone.
void choose_station(WPrefs* prefs, const char* code);

// The settings of one update of nimbolo-cli: the update's settings from the
// settings file, the units when `metric` is 0 or 1 (-1: the file's), and
// the station `station` (as typed; null: the file's) chosen.
void load_update_settings(WPrefs* prefs, int metric, const char* station);
