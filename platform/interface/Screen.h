// SPDX-License-Identifier: GPL-3.0-or-later
// The screen the windows are on.
#pragma once

#include "interface/GraphicsDefs.h"
#include "interface/Rect.h"

class BWindow;

// `frame` moved so that it lies within `area`, and where it is larger than
// the area shrunk to it, though not below `minWidth` and `minHeight` (a
// frame that may not be resized passes its own size). A frame still too
// large keeps its left or top edge at the area's. Sizes as BRect::Width()
// counts them.
[[nodiscard]] BRect frame_within(BRect frame, BRect area, float minWidth, float minHeight);

class BScreen
{
public:
    BScreen() = default;
    explicit BScreen(BWindow*) {}

    bool IsValid() const { return true; }
    status_t InitCheck() const { return B_OK; }
    // The whole screen (0, 0, width - 1, height - 1) in units, as window
    // frames are (the pixels divided by the display's scale).
    BRect Frame() const;
    // The part of the screen windows may cover, in units: the screen less
    // the panels and docks the window manager keeps free.
    BRect WorkArea() const;
    color_space ColorSpace() const { return B_RGB32; }
};
