// SPDX-License-Identifier: GPL-3.0-or-later
// Where the information and preferences windows open the first time the
// applet runs: side by side beside the applet's window, instead of both at
// their default frames, one over the other. Later starts use the frames
// the windows stored when they were last closed.
#pragma once

#include "interface/Rect.h"

// Moves `info` and `prefs` (their sizes kept) so that they stand side by
// side, the information window on the left, `kFirstStartGap` apart,
// beginning right of `applet` at its top, within `screen` (a margin kept).
// When the two do not fit side by side they go one under the other; when
// that does not fit either, the preferences window is set down and right of
// the information window by kFirstStartGap, so that both title bars show.
void place_side_by_side(BRect screen, BRect applet, BRect* info, BRect* prefs);

// Room between the windows and to the screen's edge: a window manager's
// frame and title bar are outside the frames.
constexpr float kFirstStartGap = 48;
