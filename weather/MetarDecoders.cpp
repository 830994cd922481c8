// SPDX-License-Identifier: GPL-3.0-or-later
// The seven METAR group decoders. Each recognises its group with the
// matcher of its language (GroupShapes.h) and then decodes it by character
// position, which the match makes safe.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "locale/DisplayTime.h"
#include "weather/GroupShapes.h"
#include "weather/Units.h"
#include "weather/WWeather.h"

namespace
{

int32 digit(char c)
{
    return c - '0';
}

int32 number(const char* s, size_t count)
{
    int32 value = 0;
    for (size_t i = 0; i < count; i++)
        value = value * 10 + digit(s[i]);
    return value;
}

// A two-digit temperature, negative when preceded by M; the blank value
// for a half that is missing (slashes or nothing).
int32 signed_temperature(const char* s)
{
    if (s[0] == 'M')
        return -number(s + 1, 2);
    if (s[0] == '/' || s[0] == '\0')
        return kBlankValue;
    return number(s, 2);
}

// The compass sectors, 22 or 23 degrees wide, from 12 to 348 degrees; the
// index of the first sector (North - NorthEast) is 3.
struct Sector {
    int32 first;
    int32 last;
};

const Sector kSectors[] = {
    {12, 33},   {34, 56},   {57, 78},   {79, 101},  {102, 123}, {124, 146}, {147, 168}, {169, 191},
    {192, 213}, {214, 236}, {237, 258}, {259, 281}, {282, 303}, {304, 326}, {327, 348},
};

constexpr int32 kSkyClear = 1;
constexpr int32 kSkyOvercast = 5;

constexpr double kTenKilometres = 10000.0;

constexpr int32 kDirVariable = 1;
constexpr int32 kDirNorth = 2;
constexpr int32 kFirstSectorIndex = 3;

// The index of a direction of a wind that blows: 349 to 360 and 0 to 11
// degrees are north. Directions above 360 are not valid; they are read
// modulo 360.
int32 direction_index(int32 degrees)
{
    if (degrees > 360)
        degrees %= 360;
    for (size_t i = 0; i < sizeof(kSectors) / sizeof(kSectors[0]); i++) {
        if (degrees >= kSectors[i].first && degrees <= kSectors[i].last)
            return kFirstSectorIndex + static_cast<int32>(i);
    }
    return kDirNorth;
}

// localtime_r reads the zone only once per process. Re-reading it (which
// checks the zone file) for every report would cost more than decoding the
// report, so a changed system zone is taken up within a minute instead.
void refresh_time_zone()
{
    static std::atomic<int64_t> nextCheck{0};
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    int64_t seconds = now.tv_sec;
    int64_t due = nextCheck.load(std::memory_order_relaxed);
    if (seconds >= due && nextCheck.compare_exchange_strong(due, seconds + 60))
        tzset();
}

struct Code {
    const char* text;
    int32 code;
};

const Code kQualifiers[] = {
    {"", 3},   {"-", 2},  {"+", 4},  {"VC", 1},  {"MI", 5},  {"BC", 6},
    {"PR", 7}, {"TS", 8}, {"BL", 9}, {"SH", 10}, {"DR", 11}, {"FZ", 12},
};

const Code kPhenomena[] = {
    {"DZ", 1},  {"RA", 2},  {"SN", 3},  {"SG", 4},  {"IC", 5},  {"PE", 6},   {"GR", 7},  {"GS", 8},
    {"UP", 9},  {"BR", 10}, {"FG", 11}, {"FU", 12}, {"VA", 13}, {"SA", 14},  {"HZ", 15}, {"PY", 16},
    {"DU", 17}, {"SQ", 18}, {"SS", 19}, {"DS", 20}, {"FC", 21}, {"+FC", 22}, {"PO", 23},
};

// The sky cover of a sky group, by its first letters: CLR, SKC, NSC and
// NCD are clear; a vertical visibility (VV) is a sky hidden by fog or snow:
// overcast.
int32 cover_code(const char* group)
{
    switch (group[0]) {
    case 'B':
        return 2; // BKN
    case 'S':
        return group[1] == 'C' ? 3 : kSkyClear; // SCT, SKC
    case 'F':
        return 4; // FEW
    case 'O':
    case 'V':
        return kSkyOvercast;
    default:
        return kSkyClear;
    }
}

// The text of `entry` is text[0, length), whose characters are no
// terminators.
bool is_entry(const char* entry, const char* text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        if (entry[i] != text[i])
            return false;
    }
    return entry[length] == '\0';
}

template <size_t N>
int32 lookup(const Code (&table)[N], const char* text, size_t length)
{
    for (const Code& entry : table) {
        if (is_entry(entry.text, text, length))
            return entry.code;
    }
    return 0;
}

// The speed at *s (digits, or P and two digits for "more than"), in whole
// knots, rounded to the nearest from metres per second or kilometres per
// hour; *s moves past it. The blank value when no digits stand there.
int32 wind_speed(const char** s, char unit, bool* above)
{
    const char* p = *s;
    *above = p[0] == 'P'; // P99KT: 100 knots or more
    if (*above)
        p++;
    size_t digits = 0;
    while (p[digits] >= '0' && p[digits] <= '9')
        digits++;
    *s = p + digits;
    if (digits == 0)
        return kBlankValue;
    int32 speed = number(p, digits) + (*above ? 1 : 0);
    if (unit == 'S')
        speed = static_cast<int32>(speed * kKnotsPerMetreSecond + 0.5);
    else if (unit == 'H')
        speed = static_cast<int32>(speed / kKilometresPerHourPerKnot + 0.5);
    return speed;
}

} // namespace

bool metar_tok_time(WWeather* w, char* group)
{
    if (!is_time_group(group))
        return false;
    int32 hour = number(group + 2, 2);
    int32 minute = number(group + 4, 2);

    refresh_time_zone();
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr)
        return false;
    // The zone's offset in whole hours, truncated towards zero (5:30 is 5).
    int32 offsetHours = static_cast<int32>(local.tm_gmtoff / 3600);
    // For a valid hour one step of 24 brings the sum into 0..23; the modulo
    // keeps an invalid hour (up to 99) in range as well.
    int32 localHour = (hour + offsetHours) % 24;
    if (localHour < 0)
        localHour += 24;

    // The user's clock: "4:51 pm" in the C locale, "16:51" in de_DE.
    display_clock(localHour, minute, ClockForm::Minute, w->timeStr, sizeof(w->timeStr));
    return true;
}

bool metar_tok_temp(WWeather* w, char* group)
{
    if (!is_temp_group(group))
        return false;
    // The separator is the first slash after a temperature, the last one
    // of a run of slashes that stands for a missing temperature.
    if (group[0] == '/') {
        w->temp = kBlankValue;
        w->dew = signed_temperature(group + strspn(group, "/"));
        return true;
    }
    char* slash = strchr(group, '/');
    *slash = '\0';
    w->temp = signed_temperature(group);
    w->dew = signed_temperature(slash + 1);
    return true;
}

bool metar_tok_sky(WWeather* w, char* group)
{
    if (!is_sky_group(group))
        return false;
    w->sky = cover_code(group);
    return true;
}

bool metar_tok_cond(WWeather* w, char* group)
{
    if (!is_cond_group(group))
        return false;
    const char* s = group;
    size_t length = strlen(s);
    // With a descriptor the group is decoded by its descriptor: the sign of
    // a longer group is dropped.
    if (length > 3 && (s[0] == '+' || s[0] == '-')) {
        s++;
        length--;
    }
    size_t prefix = 0;
    if (s[0] == '+' || s[0] == '-')
        prefix = 1;
    else if (length > 3)
        prefix = 2;

    w->condQual = lookup(kQualifiers, s, prefix);
    w->cond = lookup(kPhenomena, s + prefix, length - prefix);
    return true;
}

bool metar_tok_wind(WWeather* w, char* group)
{
    if (!is_wind_group(group))
        return false;
    // A group whose speed or direction was not measured (slashes or M)
    // says that the wind is not known; without a speed nothing is kept,
    // and of a wind that blows from an unknown direction the row could
    // not say where from.
    const char* s = group + 3;
    w->windDir = 0;
    w->windSpeed = kBlankValue;
    w->windAbove = false;
    w->windGust = kBlankValue;
    w->gustAbove = false;
    // A range of directions belongs to this wind and follows its group.
    w->windFrom = kBlankValue;
    w->windTo = kBlankValue;
    // The unit ends the group, and its last letter tells it (KT, MPS, KMH).
    char unit = group[strlen(group) - 1];
    bool above = false;
    int32 speed = wind_speed(&s, unit, &above);
    if (speed == kBlankValue)
        return true;
    // No wind is calm, from whichever direction (00000KT, VRB00KT).
    if (speed == 0) {
        w->windSpeed = 0;
        return true;
    }
    if (memcmp(group, "VRB", 3) == 0)
        w->windDir = kDirVariable;
    else if (group[0] >= '0' && group[0] <= '9')
        w->windDir = direction_index(number(group, 3));
    else
        return true;
    w->windSpeed = speed;
    w->windAbove = above;
    if (*s == 'G') {
        s++;
        bool gustAbove = false;
        int32 gust = wind_speed(&s, unit, &gustAbove);
        if (gust != kBlankValue && gust > 0) {
            w->windGust = gust;
            w->gustAbove = gustAbove;
        }
    }
    return true;
}

bool metar_tok_wind_var(WWeather* w, char* group)
{
    if (!is_wind_var_group(group))
        return false;
    // Only a wind that blows from a direction varies between two; the
    // group stands for nothing after a calm or unknown wind.
    if (w->windSpeed == kBlankValue || w->windSpeed <= 0 || w->windDir < kDirNorth)
        return true;
    w->windFrom = number(group, 3) % 360;
    w->windTo = number(group + 4, 3) % 360;
    return true;
}

bool metar_tok_vis(WWeather* w, char* group)
{
    if (!is_vis_group(group))
        return false;
    // Ceiling and visibility OK (the only form starting with C): ten
    // kilometres or more, no cloud that matters.
    if (group[0] == 'C') {
        w->vis = kTenKilometres / kMetresPerMile;
        w->sky = kSkyClear;
        return true;
    }
    const char* sm = strstr(group, "SM");
    if (sm == nullptr) {
        // Metres; 9999 stands for ten kilometres or more.
        int32 metres = number(group, 4);
        w->vis = (metres == 9999 ? kTenKilometres : metres) / kMetresPerMile;
        return true;
    }
    if (group[0] == 'P') {
        w->vis = number(group + 1, static_cast<size_t>(sm - (group + 1)));
        return true;
    }
    const char* slash = strchr(group, '/');
    if (slash == nullptr) {
        w->vis = number(group, static_cast<size_t>(sm - group));
        return true;
    }
    if (group[0] == 'M') {
        w->vis = 0.001;
        return true;
    }
    int32 denominator = number(slash + 1, static_cast<size_t>(sm - (slash + 1)));
    // 1/0SM is no visibility: the group is left to be reported as unknown
    // and the record keeps its value.
    if (denominator == 0)
        return false;
    // "1 1/2SM": one digit of whole miles, a space, then the fraction.
    int32 whole = group[1] == ' ' ? digit(group[0]) : 0;
    w->vis = whole + static_cast<double>(digit(slash[-1])) / denominator;
    return true;
}

bool metar_tok_pres(WWeather* w, char* group)
{
    if (!is_pres_group(group))
        return false;
    // The record keeps the value as given; `pres` holds it in inches,
    // a hectopascal group read by the switch's own factor.
    if (group[0] == 'A') {
        w->presGroup = PressureGroup::InchesOfMercury;
        w->presReported = number(group + 1, 2) + number(group + 3, 2) / 100.0;
        w->pres = w->presReported;
    } else {
        w->presGroup = PressureGroup::Hectopascals;
        w->presReported = number(group + 1, 4);
        w->pres = w->presReported * kClassicInchesOfMercuryPerHectopascal;
    }
    return true;
}
