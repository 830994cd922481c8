// SPDX-License-Identifier: GPL-3.0-or-later
// One update of a weather record for nimbolo-cli, through the applet's own
// update cycle, and the printing of its alerts.
#pragma once

#include <cstdio>

class WPrefs;
class WWeather;

// The settings the update reads, from the settings file, into a record
// that touches no file.
void copy_update_settings(const WPrefs& from, WPrefs* to);

enum class UpdateOutcome { Done, Failed };

// Runs `start` (weather.Update or weather.UpdateAlerts) and waits until its
// thread has finished, or until its first attempt at the report failed
// (the applet would try again; one update of the tool is one attempt) or
// it could not start. The decoder's diagnostics, written only when
// NIMBOLO_DEBUG=1 asks for them, go to stderr meanwhile.
UpdateOutcome run_one_update(WWeather& weather, void (WWeather::*start)());

// The alerts shown, each as its event, its headline and its description,
// with a blank line between two; "No active alerts for ZONE" when there is
// none. The caller holds the record's lock.
void print_alerts(WWeather& weather, const char* zone, FILE* out);
