#include "weather/GroupShapes.h"

#include <cstring>

const char kTimePattern[] = "^([0-9]{6})Z$";
const char kWindPattern[] = "^(([0-9]{3})|VRB)([0-9]?[0-9]{2})(G[0-9]?[0-9]{2})?KT$";
const char kVisPattern[] = "^(([0-9]?[0-9])|(M?1/[0-9]?[0-9]))SM$";
const char kSkyPattern[] = "^(CLR|BKN|SCT|FEW|OVC)([0-9]{3})?$";
const char kTempPattern[] = "^(M?[0-9][0-9])/(M?[0-9][0-9])$";
const char kPresPattern[] = "^(A|Q)([0-9]{4})$";
const char kCondPattern[] =
    "^(-|\\+)?(VC|MI|BC|PR|TS|BL|SH|DR|FZ)?"
    "(DZ|RA|SN|SG|IC|PE|GR|GS|UP|BR|FG|FU|VA|SA|HZ|PY|DU|SQ|SS|DS|PO|\\+?FC)$";
const char kZonePattern[] = "([A-Z][A-Z]Z(([0-9]{3}>[0-9]{3}-)|([0-9]{3}-))+)+([0-9]{6}-)?";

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

// Two letters at s equal to one of the pairs in `list` ("DZRASN..."); s[0]
// is read only when it is not the terminator.
bool is_pair_of(const char* s, const char* list)
{
    if (s[0] == '\0' || s[1] == '\0')
        return false;
    for (const char* p = list; *p != '\0'; p += 2) {
        if (p[0] == s[0] && p[1] == s[1])
            return true;
    }
    return false;
}

const char kDescriptors[] = "VCMIBCPRTSBLSHDRFZ";
const char kPhenomena[] = "DZRASNSGICPEGRGSUPBRFGFUVASAHZPYDUSQSSDSPO";

// The phenomenon alternatives as a whole remaining text: a listed pair,
// "FC" or "+FC".
bool is_phenomenon(const char* s)
{
    if (s[0] == '+')
        return s[1] == 'F' && s[2] == 'C' && s[3] == '\0';
    if (s[0] == 'F' && s[1] == 'C' && s[2] == '\0')
        return true;
    return is_pair_of(s, kPhenomena) && s[2] == '\0';
}

} // namespace

bool is_time_group(const char* g)
{
    return count_digits(g, 6) == 6 && g[6] == 'Z' && g[7] == '\0';
}

bool is_wind_group(const char* g)
{
    // Direction: three digits or VRB.
    if (count_digits(g, 3) != 3 && !(g[0] == 'V' && g[1] == 'R' && g[2] == 'B'))
        return false;
    const char* s = g + 3;
    // Speed: two or three digits. The speed is always followed by G or K, so
    // the pattern's speed is the whole digit run.
    size_t n = count_digits(s, 4);
    if (n < 2 || n > 3)
        return false;
    s += n;
    if (*s == 'G') {
        n = count_digits(s + 1, 4);
        if (n < 2 || n > 3)
            return false;
        s += 1 + n;
    }
    return s[0] == 'K' && s[1] == 'T' && s[2] == '\0';
}

bool is_vis_group(const char* g)
{
    const char* s = g;
    size_t n = count_digits(s, 3);
    if (n == 1 || n == 2) {
        s += n;
        if (*s == '/') {
            // Only "1/" may start a fraction.
            if (n != 1 || g[0] != '1')
                return false;
        }
    } else if (n == 0 && s[0] == 'M' && s[1] == '1' && s[2] == '/') {
        s += 2;
    } else {
        return false;
    }
    if (*s == '/') {
        s++;
        n = count_digits(s, 3);
        if (n < 1 || n > 2)
            return false;
        s += n;
    }
    return s[0] == 'S' && s[1] == 'M' && s[2] == '\0';
}

bool is_sky_group(const char* g)
{
    static const char* const kCovers[] = {"CLR", "BKN", "SCT", "FEW", "OVC"};
    bool cover = false;
    for (const char* c : kCovers) {
        if (g[0] == c[0] && g[0] != '\0' && g[1] == c[1] && g[1] != '\0' && g[2] == c[2])
            cover = true;
    }
    if (!cover)
        return false;
    if (g[3] == '\0')
        return true;
    return count_digits(g + 3, 3) == 3 && g[6] == '\0';
}

bool is_temp_group(const char* g)
{
    const char* s = g;
    for (int half = 0; half < 2; half++) {
        if (*s == 'M')
            s++;
        if (count_digits(s, 2) != 2)
            return false;
        s += 2;
        if (half == 0) {
            if (*s != '/')
                return false;
            s++;
        }
    }
    return *s == '\0';
}

bool is_pres_group(const char* g)
{
    return (g[0] == 'A' || g[0] == 'Q') && count_digits(g + 1, 4) == 4 && g[5] == '\0';
}

bool is_cond_group(const char* g)
{
    // Two to six characters, starting with a sign or an upper-case letter.
    size_t length = strnlen(g, 7);
    if (length < 2 || length > 6 || !(is_upper(g[0]) || g[0] == '-' || g[0] == '+'))
        return false;
    // Sign, descriptor and phenomenon are each tried with and without their
    // optional part; the texts are at most six characters, so this is cheap.
    for (int sign = 0; sign < 2; sign++) {
        const char* s = g;
        if (sign == 1) {
            if (*s != '-' && *s != '+')
                continue;
            s++;
        }
        if (is_phenomenon(s))
            return true;
        if (is_pair_of(s, kDescriptors) && is_phenomenon(s + 2))
            return true;
    }
    return false;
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
