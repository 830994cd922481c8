#include "weather/GroupShapes.h"

#include <cstring>

const char kTimePattern[] = "^([0-9]{6})Z$";
const char kWindPattern[] = "^(([0-9]{3})|VRB)([0-9]?[0-9]{2})(G[0-9]?[0-9]{2})?(KT|MPS|KMH)$";
const char kVisPattern[] = "^((P?[0-9]?[0-9]|M?[0-9]/[0-9]?[0-9]|[0-9] [0-9]/[0-9]?[0-9])SM"
                           "|[0-9]{4}(N|NE|E|SE|S|SW|W|NW|NDV)?|CAVOK)$";
const char kSkyPattern[] = "^(CLR|SKC|NSC|NCD|VV([0-9]{3}|///)"
                           "|(BKN|SCT|FEW|OVC)(([0-9]{3}|///)(CB|TCU|///)?)?)$";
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

// The tails and words of the group forms, each list ended by nullptr.
const char* const kWindUnits[] = {"KT", "MPS", "KMH", nullptr};
const char* const kVisDirections[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW", "NDV", nullptr};
const char* const kClearSkies[] = {"CLR", "SKC", "NSC", "NCD", nullptr};
const char* const kCovers[] = {"BKN", "SCT", "FEW", "OVC", nullptr};
const char* const kCloudTypes[] = {"CB", "TCU", "///", nullptr};

// The whole text is one of the words of `list`.
bool is_one_of(const char* s, const char* const* list)
{
    for (; *list != nullptr; list++) {
        if (strcmp(s, *list) == 0)
            return true;
    }
    return false;
}

// The text begins with one of the three-letter words of `list`.
bool is_prefix_of(const char* s, const char* const* list)
{
    for (; *list != nullptr; list++) {
        if (strncmp(s, *list, 3) == 0)
            return true;
    }
    return false;
}

// A cloud height: three digits, or "///" when it was not measured.
bool is_height(const char* s)
{
    return count_digits(s, 3) == 3 || strncmp(s, "///", 3) == 0;
}

// A fraction of miles: one digit, "/" and one or two digits. The text
// after it, or nullptr when there is none.
const char* skip_fraction(const char* s)
{
    if (count_digits(s, 2) != 1 || s[1] != '/')
        return nullptr;
    size_t n = count_digits(s + 2, 3);
    if (n < 1 || n > 2)
        return nullptr;
    return s + 2 + n;
}

} // namespace

bool is_time_group(const char* g)
{
    return count_digits(g, 6) == 6 && g[6] == 'Z' && g[7] == '\0';
}

bool is_wind_group(const char* g)
{
    // Direction: three digits or VRB.
    if (count_digits(g, 3) != 3 && strncmp(g, "VRB", 3) != 0)
        return false;
    const char* s = g + 3;
    // Speed: two or three digits. The speed is always followed by G or the
    // unit, so the pattern's speed is the whole digit run.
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
    return is_one_of(s, kWindUnits);
}

bool is_vis_group(const char* g)
{
    if (strcmp(g, "CAVOK") == 0)
        return true;
    // Metres: four digits, optionally a compass point or NDV.
    if (count_digits(g, 5) == 4)
        return g[4] == '\0' || is_one_of(g + 4, kVisDirections);
    // Statute miles, then SM: whole miles ("P": more than), a fraction
    // ("M": less than), or one digit of whole miles, a space and a fraction.
    const char* s = g;
    if (*s == 'P') {
        size_t n = count_digits(s + 1, 3);
        if (n < 1 || n > 2)
            return false;
        s += 1 + n;
    } else if (*s == 'M') {
        s = skip_fraction(s + 1);
    } else {
        size_t n = count_digits(s, 3);
        if (n == 2)
            s += 2;
        else if (n == 1 && s[1] == ' ')
            s = skip_fraction(s + 2);
        else if (n == 1 && s[1] == '/')
            s = skip_fraction(s);
        else if (n == 1)
            s += 1;
        else
            return false;
    }
    return s != nullptr && strcmp(s, "SM") == 0;
}

bool is_sky_group(const char* g)
{
    if (is_one_of(g, kClearSkies))
        return true;
    if (strncmp(g, "VV", 2) == 0)
        return is_height(g + 2) && g[5] == '\0';
    if (!is_prefix_of(g, kCovers))
        return false;
    if (g[3] == '\0')
        return true;
    if (!is_height(g + 3))
        return false;
    return g[6] == '\0' || is_one_of(g + 6, kCloudTypes);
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
