// SPDX-License-Identifier: GPL-3.0-or-later
// The languages of the METAR groups and of the forecast page's zone line,
// and the hand-written matchers that recognise them.
//
// Each language is defined by a POSIX extended regular expression, kept
// here as its definition (in the C locale, matched whole for the groups).
// The decoders run only the matchers, which accept exactly the texts of
// their pattern: the tests and a differential fuzz target hold every matcher
// against regexec on the compiled pattern. A change of a language changes
// both together.
//
// The group matchers take zero-terminated text and read nothing past the
// terminator. They keep no state and may run on any thread.
#pragma once

#include <cstddef>

// Day and time: six digits and Z.
inline constexpr char kTimePattern[] = "^([0-9]{6})Z$";
// Direction (three digits, VRB, or not measured: /// or MMM), speed ("P"
// more than two digits, or not measured: // or MM), an optional gust and
// the unit.
inline constexpr char kWindPattern[] = "^([0-9]{3}|VRB|///|MMM)([0-9]?[0-9]{2}|P[0-9]{2}|//|MM)"
                                       "(G([0-9]?[0-9]{2}|P[0-9]{2}))?(KT|MPS|KMH)$";
// The range of directions a wind varies between: two directions of three
// digits and V.
inline constexpr char kWindVarPattern[] = "^([0-9]{3})V([0-9]{3})$";
// Statute miles (whole, "P" more than, a fraction, "M" less than a
// fraction, whole and fraction), metres with an optional direction, CAVOK.
inline constexpr char kVisPattern[] =
    "^((P?[0-9]?[0-9]|M?[0-9]/[0-9]?[0-9]|[0-9] [0-9]/[0-9]?[0-9])SM"
    "|[0-9]{4}(N|NE|E|SE|S|SW|W|NW|NDV)?|CAVOK)$";
// Clear skies, vertical visibility, or a cover with an optional height and
// cloud type ("///": not measured).
inline constexpr char kSkyPattern[] = "^(CLR|SKC|NSC|NCD|VV([0-9]{3}|///)"
                                      "|(BKN|SCT|FEW|OVC)(([0-9]{3}|///)(CB|TCU|///)?)?)$";
// Temperature and dew point, "M" for below zero; either half may be
// missing (empty or slashes: 15/, 25///, ////10), but not both.
inline constexpr char kTempPattern[] =
    "^((M?[0-9][0-9])/(M?[0-9][0-9]|/{0,3})|/{1,3}/(M?[0-9][0-9]))$";
// Altimeter (inches, A) or QNH (hectopascals, Q).
inline constexpr char kPresPattern[] = "^(A|Q)([0-9]{4})$";
// Intensity, descriptor and phenomenon.
inline constexpr char kCondPattern[] =
    "^(-|\\+)?(VC|MI|BC|PR|TS|BL|SH|DR|FZ)?"
    "(DZ|RA|SN|SG|IC|PE|GR|GS|UP|BR|FG|FU|VA|SA|HZ|PY|DU|SQ|SS|DS|PO|\\+?FC)$";
// A zone line: segments of a state code, Z and zone numbers or ranges,
// then an optional expiry time. Searched for, not matched whole.
inline constexpr char kZonePattern[] =
    "([A-Z][A-Z]Z(([0-9]{3}>[0-9]{3}-)|([0-9]{3}-))+)+([0-9]{6}-)?";

// True when the whole group is a text of the pattern named after it.
[[nodiscard]] bool is_time_group(const char* group);
[[nodiscard]] bool is_wind_group(const char* group);
[[nodiscard]] bool is_wind_var_group(const char* group);
[[nodiscard]] bool is_vis_group(const char* group);
[[nodiscard]] bool is_sky_group(const char* group);
[[nodiscard]] bool is_temp_group(const char* group);
[[nodiscard]] bool is_pres_group(const char* group);
[[nodiscard]] bool is_cond_group(const char* group);

// One bit per group language, for group_kinds.
constexpr unsigned kTimeGroup = 1u << 0;
constexpr unsigned kWindGroup = 1u << 1;
constexpr unsigned kVisGroup = 1u << 2;
constexpr unsigned kSkyGroup = 1u << 3;
constexpr unsigned kTempGroup = 1u << 4;
constexpr unsigned kPresGroup = 1u << 5;
constexpr unsigned kCondGroup = 1u << 6;
constexpr unsigned kWindVarGroup = 1u << 7;

// The languages that the whole group is a text of, as bits: the same as
// asking each matcher, but only those whose texts can begin with the
// group's first byte are asked.
[[nodiscard]] unsigned group_kinds(const char* group);

// The leftmost offset in [from, length) at which a match of kZonePattern
// starts, or `length` when there is none. Every match begins with a state
// code, "Z" and one zone group ("ddd-" or "ddd>ddd-"), and such a prefix is
// already a match, so a match starts exactly where the prefix does.
// text[length] need not be readable.
[[nodiscard]] size_t find_zone_line(const char* text, size_t from, size_t length);
