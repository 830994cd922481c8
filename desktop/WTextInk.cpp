// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WTextInk.h"

namespace
{

// How far a dimmed text goes from black towards the background, in 256ths.
constexpr int kDimming = 150;

uint8 towards(uint8 background)
{
    return uint8(background * kDimming / 256);
}

} // namespace

rgb_color temperature_color(rgb_color background, bool stale)
{
    if (!stale)
        return make_color(0, 0, 0, 255);
    return make_color(towards(background.red), towards(background.green), towards(background.blue),
                      255);
}
