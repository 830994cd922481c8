// The rows of the information window as "Label: value" lines.
#pragma once

class WWeather;

// Prints the ten rows, "Location:" to "Humidity:", to stdout. The caller
// holds the record's lock.
void print_info_rows(const WWeather& weather);
