// SPDX-License-Identifier: GPL-3.0-or-later
// The position of this machine for nimbolo-cli, as the applet's "Use my
// location" finds it (settings/WLocator.h), waited for on the command's
// thread.
#pragma once

#include <string>

#include "settings/StationCoordinates.h"

// True with the position (and GeoClue's accuracy in metres, negative when
// unknown); false with the words of the failure in *failure.
[[nodiscard]] bool find_my_position(WCoordinates* where, double* accuracy, std::string* failure);
