// The screen the windows are on.
#pragma once

#include "interface/GraphicsDefs.h"
#include "interface/Rect.h"

class BWindow;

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
    color_space ColorSpace() const { return B_RGB32; }
};
