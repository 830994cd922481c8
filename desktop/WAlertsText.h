// The text of the information window's Alerts tab, made from the weather
// record: each alert shown with its event, headline, from-until in local
// time, area, description and instruction; or why there is none.
#pragma once

#include <string>

class WWeather;

// The caller holds the record's lock ("weather sem").
std::string alerts_tab_text(const WWeather& weather);
