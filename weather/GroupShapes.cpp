// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/GroupShapes.h"

#include <cstdint>
#include <cstring>

// Every test below compares one character at a time and stops at the first
// mismatch; since no listed word holds a terminator, a character is read
// only when all before it matched a non-terminator.

namespace
{

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The number of decimal digits at s, at most `limit`; stops at the
// terminator like at any other non-digit.
size_t count_digits(const char* s, size_t limit)
{
    size_t n = 0;
    while (n < limit && is_digit(s[n]))
        n++;
    return n;
}

// The text at s is `word` and ends there.
template <size_t N>
bool is_word(const char* s, const char (&word)[N])
{
    for (size_t i = 0; i < N; i++) {
        if (s[i] != word[i])
            return false;
    }
    return true;
}

// The text at s begins with `word`.
template <size_t N>
bool begins_with(const char* s, const char (&word)[N])
{
    for (size_t i = 0; i + 1 < N; i++) {
        if (s[i] != word[i])
            return false;
    }
    return true;
}

// Two letters as one number, for the switches over letter pairs; s[1] is
// read only when s[0] is not the terminator.
constexpr uint16_t pair_code(char first, char second)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(first) << 8 |
                                 static_cast<unsigned char>(second));
}

uint16_t pair_at(const char* s)
{
    return s[0] == '\0' ? 0 : pair_code(s[0], s[1]);
}

// (VC|MI|BC|PR|TS|BL|SH|DR|FZ)
bool is_descriptor(const char* s)
{
    switch (pair_at(s)) {
    case pair_code('V', 'C'):
    case pair_code('M', 'I'):
    case pair_code('B', 'C'):
    case pair_code('P', 'R'):
    case pair_code('T', 'S'):
    case pair_code('B', 'L'):
    case pair_code('S', 'H'):
    case pair_code('D', 'R'):
    case pair_code('F', 'Z'):
        return true;
    default:
        return false;
    }
}

// (DZ|RA|...|PO|\+?FC)$: the phenomenon as the whole remaining text.
bool is_phenomenon(const char* s)
{
    if (s[0] == '+')
        return is_word(s + 1, "FC");
    switch (pair_at(s)) {
    case pair_code('D', 'Z'):
    case pair_code('R', 'A'):
    case pair_code('S', 'N'):
    case pair_code('S', 'G'):
    case pair_code('I', 'C'):
    case pair_code('P', 'E'):
    case pair_code('G', 'R'):
    case pair_code('G', 'S'):
    case pair_code('U', 'P'):
    case pair_code('B', 'R'):
    case pair_code('F', 'G'):
    case pair_code('F', 'U'):
    case pair_code('V', 'A'):
    case pair_code('S', 'A'):
    case pair_code('H', 'Z'):
    case pair_code('P', 'Y'):
    case pair_code('D', 'U'):
    case pair_code('S', 'Q'):
    case pair_code('S', 'S'):
    case pair_code('D', 'S'):
    case pair_code('P', 'O'):
    case pair_code('F', 'C'):
        return s[2] == '\0';
    default:
        return false;
    }
}

// (KT|MPS|KMH)$
bool is_wind_unit(const char* s)
{
    return is_word(s, "KT") || is_word(s, "MPS") || is_word(s, "KMH");
}

// (N|NE|E|SE|S|SW|W|NW|NDV)$
bool is_compass_point(const char* s)
{
    switch (s[0]) {
    case 'N':
        return s[1] == '\0' || is_word(s + 1, "E") || is_word(s + 1, "W") || is_word(s + 1, "DV");
    case 'S':
        return s[1] == '\0' || is_word(s + 1, "E") || is_word(s + 1, "W");
    case 'E':
    case 'W':
        return s[1] == '\0';
    default:
        return false;
    }
}

// ([0-9]{3}|///): a cloud height, or one that was not measured.
bool is_height(const char* s)
{
    return count_digits(s, 3) == 3 || begins_with(s, "///");
}

// (CB|TCU|///)$
bool is_cloud_type(const char* s)
{
    return is_word(s, "CB") || is_word(s, "TCU") || is_word(s, "///");
}

// [0-9]/[0-9]?[0-9]: a fraction of miles. The text after it, or nullptr
// when there is none.
const char* skip_fraction(const char* s)
{
    if (!is_digit(s[0]) || s[1] != '/')
        return nullptr;
    size_t n = count_digits(s + 2, 3);
    if (n < 1 || n > 2)
        return nullptr;
    return s + 2 + n;
}

// ([0-9]?[0-9]{2}|P[0-9]{2}): a speed of two or three digits, or "more
// than" two digits. The text after it, or nullptr. The speed is always
// followed by G or a unit, so the pattern's speed is the whole digit run.
inline const char* skip_speed(const char* s)
{
    size_t n = count_digits(s, 4);
    if (n == 2 || n == 3)
        return s + n;
    return n == 0 && s[0] == 'P' && count_digits(s + 1, 3) == 2 ? s + 3 : nullptr;
}

// The number of slashes at s, at most `limit`.
size_t count_slashes(const char* s, size_t limit)
{
    size_t n = 0;
    while (n < limit && s[n] == '/')
        n++;
    return n;
}

} // namespace

bool is_time_group(const char* g)
{
    return count_digits(g, 6) == 6 && is_word(g + 6, "Z");
}

bool is_wind_group(const char* g)
{
    if (count_digits(g, 3) != 3 && !begins_with(g, "VRB") && !begins_with(g, "///") &&
        !begins_with(g, "MMM"))
        return false;
    const char* s = g + 3;
    if (s[0] == '/' || s[0] == 'M') // not measured: // or MM
        s = s[1] == s[0] ? s + 2 : nullptr;
    else
        s = skip_speed(s);
    if (s != nullptr && *s == 'G')
        s = skip_speed(s + 1);
    return s != nullptr && is_wind_unit(s);
}

bool is_vis_group(const char* g)
{
    if (g[0] == 'C')
        return is_word(g, "CAVOK");
    const char* s = g;
    if (*s == 'P') {
        // More than whole miles: one or two digits.
        size_t n = count_digits(s + 1, 3);
        if (n < 1 || n > 2)
            return false;
        s += 1 + n;
    } else if (*s == 'M') {
        // Less than a fraction.
        s = skip_fraction(s + 1);
    } else {
        size_t n = count_digits(s, 5);
        if (n == 4) // metres
            return s[4] == '\0' || is_compass_point(s + 4);
        if (n == 2)
            s += 2;
        else if (n == 1 && s[1] == ' ') // whole miles and a fraction
            s = skip_fraction(s + 2);
        else if (n == 1 && s[1] == '/')
            s = skip_fraction(s);
        else if (n == 1)
            s += 1;
        else
            return false;
    }
    return s != nullptr && is_word(s, "SM");
}

bool is_sky_group(const char* g)
{
    switch (g[0]) {
    case 'C':
        return is_word(g, "CLR");
    case 'S':
        if (is_word(g, "SKC"))
            return true;
        break;
    case 'N':
        return is_word(g, "NSC") || is_word(g, "NCD");
    case 'V':
        return g[1] == 'V' && is_height(g + 2) && g[5] == '\0';
    case 'B':
    case 'F':
    case 'O':
        break;
    default:
        return false;
    }
    if (!begins_with(g, "BKN") && !begins_with(g, "SCT") && !begins_with(g, "FEW") &&
        !begins_with(g, "OVC"))
        return false;
    if (g[3] == '\0')
        return true;
    return is_height(g + 3) && (g[6] == '\0' || is_cloud_type(g + 6));
}

bool is_temp_group(const char* g)
{
    const char* s = g[0] == 'M' ? g + 1 : g;
    if (is_digit(s[0]) && is_digit(s[1])) {
        if (s[2] != '/')
            return false;
        const char* dew = s + 3;
        const char* d = dew[0] == 'M' ? dew + 1 : dew;
        if (is_digit(d[0]) && is_digit(d[1]))
            return d[2] == '\0';
        // The dew point missing: nothing, or up to three slashes.
        size_t slashes = count_slashes(dew, 4);
        return d == dew && slashes <= 3 && dew[slashes] == '\0';
    }
    if (s != g)
        return false;
    // The temperature missing: one to three slashes, the separator and a
    // dew point.
    size_t slashes = count_slashes(g, 5);
    if (slashes < 2 || slashes > 4)
        return false;
    const char* d = g[slashes] == 'M' ? g + slashes + 1 : g + slashes;
    return is_digit(d[0]) && is_digit(d[1]) && d[2] == '\0';
}

bool is_wind_var_group(const char* g)
{
    return count_digits(g, 3) == 3 && g[3] == 'V' && count_digits(g + 4, 3) == 3 && g[7] == '\0';
}

bool is_pres_group(const char* g)
{
    return (g[0] == 'A' || g[0] == 'Q') && count_digits(g + 1, 4) == 4 && g[5] == '\0';
}

bool is_cond_group(const char* g)
{
    // A sign and a descriptor are each optional; "+FC" lets a second "+"
    // follow the sign, so with a sign both readings of the rest are tried.
    // The texts are at most six characters, so this is cheap.
    const char* s = g;
    if (*s == '-' || *s == '+') {
        if (is_phenomenon(s + 1) || (is_descriptor(s + 1) && is_phenomenon(s + 3)))
            return true;
        if (*s == '-')
            return false;
    }
    return is_phenomenon(s) || (is_descriptor(s) && is_phenomenon(s + 2));
}

unsigned group_kinds(const char* g)
{
    // The first bytes of each language: time, temperature, wind and
    // visibility begin with a digit; the letters are those of the words,
    // descriptors and phenomena each language begins with.
    unsigned candidates;
    if (is_digit(g[0])) {
        candidates = kTimeGroup | kTempGroup | kWindGroup | kVisGroup | kWindVarGroup;
    } else {
        switch (g[0]) {
        case 'M': // M05/M10, MIFG, M1/4SM; MMMMMKT
            candidates = kTempGroup | kCondGroup | kVisGroup | (g[1] == 'M' ? kWindGroup : 0);
            break;
        case '/': // ////10, /////KT
            candidates = kTempGroup | kWindGroup;
            break;
        case 'P': // P6SM, PRFG, PE, PY, PO
            candidates = kVisGroup | kCondGroup;
            break;
        case 'V': // VV002, VCSH, VA, VRB03KT
            candidates = kSkyGroup | kCondGroup | kWindGroup;
            break;
        case 'C': // CLR, CAVOK
            candidates = kSkyGroup | kVisGroup;
            break;
        case 'S': // SKC, SCT020; SHRA, SN, SG, SA, SQ, SS
        case 'B': // BKN020; BCFG, BLSN, BR
        case 'F': // FEW020; FZRA, FG, FU, FC
            candidates = kSkyGroup | kCondGroup;
            break;
        case 'N': // NSC, NCD
        case 'O': // OVC010
            candidates = kSkyGroup;
            break;
        case 'A': // A3002
        case 'Q': // Q1013
            candidates = kPresGroup;
            break;
        case '-':
        case '+':
        case 'T': // TSRA
        case 'D': // DRSN, DZ, DU, DS
        case 'R': // RA
        case 'I': // IC
        case 'G': // GR, GS
        case 'U': // UP
        case 'H': // HZ
            candidates = kCondGroup;
            break;
        default:
            return 0;
        }
    }
    // Direct calls, so that the matchers are inlined here.
    unsigned kinds = 0;
    if ((candidates & kTimeGroup) != 0 && is_time_group(g))
        kinds |= kTimeGroup;
    if ((candidates & kWindGroup) != 0 && is_wind_group(g))
        kinds |= kWindGroup;
    if ((candidates & kWindVarGroup) != 0 && is_wind_var_group(g))
        kinds |= kWindVarGroup;
    if ((candidates & kVisGroup) != 0 && is_vis_group(g))
        kinds |= kVisGroup;
    if ((candidates & kSkyGroup) != 0 && is_sky_group(g))
        kinds |= kSkyGroup;
    if ((candidates & kTempGroup) != 0 && is_temp_group(g))
        kinds |= kTempGroup;
    if ((candidates & kPresGroup) != 0 && is_pres_group(g))
        kinds |= kPresGroup;
    if ((candidates & kCondGroup) != 0 && is_cond_group(g))
        kinds |= kCondGroup;
    return kinds;
}

size_t find_zone_line(const char* text, size_t from, size_t length)
{
    // Look for the "Z" of the state segment and check around it; the two
    // letters before it must lie at or after `from`.
    size_t pos = from + 2;
    while (pos < length) {
        const void* hit = memchr(text + pos, 'Z', length - pos);
        if (hit == nullptr)
            return length;
        size_t z = static_cast<size_t>(static_cast<const char*>(hit) - text);
        pos = z + 1;
        if (!is_upper(text[z - 1]) || !is_upper(text[z - 2]))
            continue;
        size_t rest = length - (z + 1);
        const char* s = text + z + 1;
        if (rest < 4 || count_digits(s, 3) != 3)
            continue;
        if (s[3] == '-')
            return z - 2;
        if (s[3] == '>' && rest >= 8 && count_digits(s + 4, 3) == 3 && s[7] == '-')
            return z - 2;
    }
    return length;
}
