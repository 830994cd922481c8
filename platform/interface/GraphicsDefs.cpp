// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/GraphicsDefs.h"

// Maps a colour space to whole bytes per pixel; B_GRAY1, B_NO_COLOR_SPACE and values not listed
// here all give 0.
int32 bytes_per_pixel(color_space space)
{
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
    case B_RGB32_BIG:
    case B_RGBA32_BIG:
        return 4;
    case B_RGB24:
        return 3;
    case B_RGB16:
        return 2;
    case B_CMAP8:
    case B_GRAY8:
        return 1;
    default:
        return 0;
    }
}
