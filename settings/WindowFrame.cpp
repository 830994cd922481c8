// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WindowFrame.h"

#include <cmath>

#include "settings/WPrefs.h"

namespace
{

// Decides whether a stored window frame can be used. The edges are tested first, then size and
// position against the screen, and usable_frame runs that check under the record's lock and
// overwrites a frame that fails.
bool coordinate_is_sane(float value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxFrameCoordinate;
}

} // namespace

bool frame_is_sane(BRect frame)
{
    return coordinate_is_sane(frame.left) && coordinate_is_sane(frame.top) &&
           coordinate_is_sane(frame.right) && coordinate_is_sane(frame.bottom) && frame.IsValid();
}

bool frame_fits_screen(BRect frame, BRect screen, float minWidth, float minHeight)
{
    if (!frame_is_sane(frame) || !screen.IsValid())
        return false;
    if (frame.Width() < minWidth || frame.Height() < minHeight || frame.Width() > screen.Width() ||
        frame.Height() > screen.Height())
        return false;
    // Touching edges count as overlap: on a screen ending at 1919, a frame with left 1919 fits and
    // one with left 1920 does not.
    return frame.left <= screen.right && frame.right >= screen.left && frame.top <= screen.bottom &&
           frame.bottom >= screen.top;
}

BRect usable_frame(WPrefs* prefs, BRect WPrefs::*field, BRect fallback, BRect screen,
                   float minWidth, float minHeight)
{
    // One hold spans read, check and replacement, so no other holder of the lock sees a rejected
    // frame between them.
    WSemHolder hold(prefs->sem);
    BRect frame = prefs->*field;
    if (!frame_fits_screen(frame, screen, minWidth, minHeight)) {
        frame = fallback;
        prefs->*field = fallback;
    }
    return frame;
}
