// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the information window's Alerts tab, made from the weather
// record: each alert shown with its event, headline, from-until in local
// time, area, description and instruction; or why there is none.
#pragma once

#include <ctime>
#include <string>

class WWeather;

// The caller holds the record's lock ("weather sem").
std::string alerts_tab_text(const WWeather& weather);

// "Mon 22 Dec, 4:00 am" in local time, by the user's clock and names
// ("Mo 22 Dez, 04:00" in de_DE): how the information window tells
// a moment.
std::string local_time(time_t when);
