// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the information window's Forecast tab, made from the weather
// record: the zones' names as a heading, with the "Including ..." line and
// the time the forecast was issued, then the forecast itself; a forecast
// past its expiry says so under the heading. Without a forecast, why there
// is none.
#pragma once

#include <string>

class WWeather;

// The caller holds the record's lock ("weather sem").
std::string forecast_tab_text(const WWeather& weather);
