#include "desktop/WTrayToolTip.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr int32 kMinutesPerDay = 24 * 60;

} // namespace

int32 observation_age_minutes(const char* observed, const tm& now)
{
    int hour = 0, minute = 0;
    char half[3] = {};
    int used = 0;
    if (observed == nullptr ||
        sscanf(observed, "%2d:%2d %2[apm]%n", &hour, &minute, half, &used) != 3 ||
        observed[used] != '\0' || hour < 1 || hour > 12 || minute < 0 || minute > 59 ||
        (strcmp(half, "am") != 0 && strcmp(half, "pm") != 0))
        return -1;
    // 12 am is midnight, 12 pm noon.
    int32 of_day = (hour % 12 + (half[0] == 'p' ? 12 : 0)) * 60 + minute;
    int32 now_of_day = now.tm_hour * 60 + now.tm_min;
    return (now_of_day - of_day + kMinutesPerDay) % kMinutesPerDay;
}

std::string tray_tooltip_text(const char* temperature, const char* conditions, const char* observed,
                              const tm& now)
{
    std::string text = temperature;
    if (conditions != nullptr && conditions[0] != '\0') {
        text += ", ";
        text += conditions;
    }
    int32 age = observation_age_minutes(observed, now);
    if (age < 0)
        return text;
    char line[96];
    if (age == 0)
        snprintf(line, sizeof(line), "\nObserved at %s, just now", observed);
    else if (age < 60)
        snprintf(line, sizeof(line), "\nObserved at %s, %d min ago", observed, int(age));
    else
        snprintf(line, sizeof(line), "\nObserved at %s, %d h %d min ago", observed, int(age / 60),
                 int(age % 60));
    return text + line;
}
