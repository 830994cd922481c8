// Hand-written recognisers for the record's patterns, used as a cheap check
// before regexec. Each accepts exactly the texts that its pattern matches
// (the group patterns whole, in the C locale), so rejecting a group here
// never changes a decoder's answer; the tests hold each one against its
// pattern on real reports and on generated near-misses.
//
// All take zero-terminated text and read nothing past the terminator.
#pragma once

#include <cstddef>

// The pattern texts, compiled by WWeather (POSIX extended syntax).
extern const char kTimePattern[];
extern const char kWindPattern[];
extern const char kVisPattern[];
extern const char kSkyPattern[];
extern const char kTempPattern[];
extern const char kPresPattern[];
extern const char kCondPattern[];
extern const char kZonePattern[];

bool is_time_group(const char* group); // ^([0-9]{6})Z$
bool is_wind_group(const char* group);
bool is_vis_group(const char* group);
bool is_sky_group(const char* group);
bool is_temp_group(const char* group);
bool is_pres_group(const char* group);
bool is_cond_group(const char* group);

// The leftmost offset in [from, length) at which a match of the zone-line
// pattern starts, or `length` when there is none. Every match begins with
// a state code, "Z" and one zone group ("ddd-" or "ddd>ddd-"), and such a
// prefix is already a match, so a match starts exactly where the prefix
// does. text[length] need not be readable.
size_t find_zone_line(const char* text, size_t from, size_t length);
