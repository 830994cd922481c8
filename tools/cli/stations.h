// Stations of the built-in list, for the subcommands that take a code.
#pragma once

struct WLocation;

// Four letters or digits.
bool is_station_code(const char* text);
// A forecast zone as the list stores it (two letters, "Z", three digits, in
// either case) or "------" for none.
bool is_zone_code(const char* text);

// The first station of the tree with this code (upper case), or nullptr.
const WLocation* find_station(const WLocation* node, const char* code);
