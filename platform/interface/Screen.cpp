// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Screen.h"

#include <algorithm>

#include "server/DisplayServer.h"

BRect BScreen::Frame() const
{
    // In units of the display's scale, as window frames are.
    display::DisplayServer* server = display::DisplayServer::Get();
    display::IntRect frame = server->DisplayScale().ToUnits(server->ScreenFrame());
    return BRect(float(frame.left), float(frame.top), float(frame.right), float(frame.bottom));
}

BRect BScreen::WorkArea() const
{
    display::DisplayServer* server = display::DisplayServer::Get();
    display::IntRect area = server->DisplayScale().ToUnits(server->WorkArea());
    return BRect(float(area.left), float(area.top), float(area.right), float(area.bottom));
}

BRect frame_within(BRect frame, BRect area, float minWidth, float minHeight)
{
    // Past this point neither rectangle has negative extents, which the arithmetic below relies
    // on.
    if (!frame.IsValid() || !area.IsValid())
        return frame;
    // One edge pair at a time: the size first, then the place.
    auto fit = [](float* low, float* high, float areaLow, float areaHigh, float minimum) {
        float size = *high - *low;
        float room = areaHigh - areaLow;
        // The inner min stops the minimum from enlarging a frame. With room 100 and size 150, a
        // minimum of 120 gives 120, one of 200 leaves 150, and one of 50 gives 100.
        if (size > room)
            size = std::max(room, std::min(size, minimum));
        // The max keeps the clamp's upper bound from falling below its lower one. For an area of 0
        // to 100 and size 120, areaHigh - size is -20, so both bounds become 0 and the frame
        // starts at the area's edge.
        float start = std::clamp(*low, areaLow, std::max(areaLow, areaHigh - size));
        *low = start;
        *high = start + size;
    };
    fit(&frame.left, &frame.right, area.left, area.right, minWidth);
    fit(&frame.top, &frame.bottom, area.top, area.bottom, minHeight);
    return frame;
}
