// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the information window as "Label: value" lines.
#pragma once

class WWeather;

// Prints the ten rows, "Location:" to "Humidity:", to stdout, with
// "Feels Like:" under "Temperature:" when the air feels otherwise and
// "Wind Direction:" under "Wind:" when the direction varies. The
// caller holds the record's lock.
void print_info_rows(const WWeather& weather);
