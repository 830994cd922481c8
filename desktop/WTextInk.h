// SPDX-License-Identifier: GPL-3.0-or-later
// The colour of the status icon's text: black, or, for values that are out
// of date, a colour most of the way to the background, so that the
// temperature stays readable but plainly looks old.
#pragma once

#include "interface/GraphicsDefs.h"

rgb_color temperature_color(rgb_color background, bool stale);
