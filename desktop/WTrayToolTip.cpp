#include "desktop/WTrayToolTip.h"

std::string tray_tooltip_text(const char* temperature, const char* feelsLike,
                              const char* conditions, const char* status, const char* alert,
                              const char* nextHours)
{
    std::string text;
    if (alert != nullptr && alert[0] != '\0')
        text = alert;
    if (temperature != nullptr) {
        if (!text.empty())
            text += '\n';
        text += temperature;
        if (feelsLike != nullptr && feelsLike[0] != '\0') {
            text += " (feels like ";
            text += feelsLike;
            text += ')';
        }
        if (conditions != nullptr && conditions[0] != '\0') {
            text += ", ";
            text += conditions;
        }
    }
    if (nextHours != nullptr && nextHours[0] != '\0') {
        if (!text.empty())
            text += '\n';
        text += nextHours;
    }
    if (status != nullptr && status[0] != '\0') {
        if (!text.empty())
            text += '\n';
        text += status;
    }
    return text;
}
