// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/WPattern.h"

#include <climits>

#include "weather/GroupShapes.h"

const WGroupLanguage kGroupLanguages[kGroupLanguageCount] = {
    {"time", kTimeGroup, is_time_group, kTimePattern},
    {"temp", kTempGroup, is_temp_group, kTempPattern},
    {"sky", kSkyGroup, is_sky_group, kSkyPattern},
    {"cond", kCondGroup, is_cond_group, kCondPattern},
    {"wind", kWindGroup, is_wind_group, kWindPattern},
    {"windvar", kWindVarGroup, is_wind_var_group, kWindVarPattern},
    {"vis", kVisGroup, is_vis_group, kVisPattern},
    {"pres", kPresGroup, is_pres_group, kPresPattern},
};

WPattern::WPattern(const char* source)
    : fRegex()
    , fCompiled(regcomp(&fRegex, source, REG_EXTENDED) == 0)
{
}

WPattern::~WPattern()
{
    if (fCompiled)
        regfree(&fRegex);
}

bool WPattern::Matches(const char* text) const
{
    return fCompiled && regexec(&fRegex, text, 0, nullptr, 0) == 0;
}

ptrdiff_t WPattern::Search(const char* text, size_t from, size_t to) const
{
    // regoff_t is an int: offsets beyond its range cannot be asked for.
    if (!fCompiled || from > to || to > static_cast<size_t>(INT_MAX))
        return -1;
    // REG_STARTEND bounds the search without a terminator and without the
    // strlen that regexec would otherwise make over the rest of the page.
    regmatch_t match[1];
    match[0].rm_so = static_cast<regoff_t>(from);
    match[0].rm_eo = static_cast<regoff_t>(to);
    if (regexec(&fRegex, text, 1, match, REG_STARTEND) != 0)
        return -1;
    return match[0].rm_so;
}
