// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WFirstStart.h"

#include <algorithm>

namespace
{

// The start of a run of `length` beginning at `wanted`, moved back so that
// it ends inside [low, high] when it can, and never before `low`.
float fit(float wanted, float length, float low, float high)
{
    return std::max(low, std::min(wanted, high - length));
}

} // namespace

void place_side_by_side(BRect screen, BRect applet, BRect* info, BRect* prefs)
{
    const float gap = kFirstStartGap;
    // Room for the window manager's frames, the title bar above.
    BRect inner(screen.left + gap / 2, screen.top + gap, screen.right - gap / 2,
                screen.bottom - gap / 2);
    float width = info->Width() + gap + prefs->Width();
    float height = std::max(info->Height(), prefs->Height());
    if (width <= inner.Width() && height <= inner.Height()) {
        float left = fit(applet.right + gap, width, inner.left, inner.right);
        float top = fit(applet.top, height, inner.top, inner.bottom);
        info->OffsetTo(left, top);
        prefs->OffsetTo(left + info->Width() + gap, top);
        return;
    }
    width = std::max(info->Width(), prefs->Width());
    height = info->Height() + gap + prefs->Height();
    if (width <= inner.Width() && height <= inner.Height()) {
        float left = fit(applet.right + gap, width, inner.left, inner.right);
        float top = fit(applet.top, height, inner.top, inner.bottom);
        info->OffsetTo(left, top);
        prefs->OffsetTo(left, top + info->Height() + gap);
        return;
    }
    float left = fit(applet.right + gap, info->Width() + gap, inner.left, inner.right);
    float top = fit(applet.top, info->Height() + gap, inner.top, inner.bottom);
    info->OffsetTo(left, top);
    prefs->OffsetTo(left + gap, top + gap);
}
