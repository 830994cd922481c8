// SPDX-License-Identifier: GPL-3.0-or-later
// Stored window frames (opWinRect, opPrefRect, opInfoRect) checked before a
// window opens at one. A frame comes from a file the user (or anything
// else) may have written, so it can hold NaN, huge values, a size no
// window can have, or a place on a screen that is no longer there.
//
// A frame is sane when its four edges are finite numbers within
// kMaxFrameCoordinate and it is not inverted; loading the settings replaces
// any other by the default. A sane frame fits a screen when it is at least
// the window's minimum size, no larger than the screen and not wholly off
// it; a window given one that does not fit opens at its default instead.
//
// Pure functions, except usable_frame, which takes the record's lock.
#pragma once

#include "interface/Rect.h"

class WPrefs;

// Edges past this are no place on any screen (and past what window
// positions can carry on the display).
constexpr float kMaxFrameCoordinate = 32767;

[[nodiscard]] bool frame_is_sane(BRect frame);

// `minWidth` and `minHeight` in frame units, as BRect::Width() counts them.
[[nodiscard]] bool frame_fits_screen(BRect frame, BRect screen, float minWidth, float minHeight);

// The frame a window opens at: the record's `field` when it fits `screen`,
// otherwise `fallback`, which then replaces the field (so that the next Save
// writes it back). Takes and releases "prefs sem".
[[nodiscard]] BRect usable_frame(WPrefs* prefs, BRect WPrefs::*field, BRect fallback, BRect screen,
                                 float minWidth, float minHeight);
