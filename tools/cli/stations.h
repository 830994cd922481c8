// Stations of the built-in list, for the subcommands that take a code.
#pragma once

#include "settings/SettingValues.h" // is_station_code, is_zone_code

struct WLocation;

// The first station of the tree with this code (upper case), or nullptr.
const WLocation* find_station(const WLocation* node, const char* code);
