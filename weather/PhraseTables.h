// SPDX-License-Identifier: GPL-3.0-or-later
// The English texts of the weather codes. Every table is indexed by the code
// that the METAR decoders store in the weather record; callers check the
// range before indexing.
#pragma once

constexpr int kSkyCount = 6;       // sky: 0 none decoded, 1 CLR ... 5 OVC
constexpr int kWindDirCount = 18;  // windDir: 0 none, 1 variable, 2..17 compass points
constexpr int kCondCount = 24;     // cond: phenomenon, the row of cond_str
constexpr int kCondQualCount = 13; // condQual: qualifier, the column of cond_str

extern const char* const sky_str[kSkyCount];
extern const char* const winddir_str[kWindDirCount];
// The phrase of a record is cond_str[cond * kCondQualCount + condQual].
extern const char* const cond_str[kCondCount * kCondQualCount];
