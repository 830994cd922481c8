// The tray item's tooltip text: the temperature, the conditions and how old
// the observation is. Pure functions, so that the wording can be checked
// without a record or a clock.
#pragma once

#include <ctime>
#include <string>

#include "support/SupportDefs.h"

// Minutes since the observation at `observed` ("5:53 pm", the record's
// local time of day) at the local time `now`: 0 to 1439 (an observation
// later in the day than now was yesterday's); -1 when the text is not such
// a time.
int32 observation_age_minutes(const char* observed, const tm& now);

// "12 °C, Scattered clouds" and, on a line of its own, "Observed at 5:53
// pm, 20 min ago"; the second line is left out without a time.
std::string tray_tooltip_text(const char* temperature, const char* conditions, const char* observed,
                              const tm& now);
