// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/ServerWindow.h"

namespace display
{

// Converts a window's size limits from units to pixels, and refits its surface to a new frame
// under the surface lock.
WindowSpec spec_in_pixels(const WindowSpec& spec, const Scale& scale)
{
    WindowSpec pixels = spec;
    auto edge = [&](int32 units) {
        // Clamped on both sides of the scaling: a limit of 0 counts as 1 unit, and kMaxSurfaceEdge
        // units never exceed kMaxSurfaceEdge pixels.
        return std::clamp(scale.Edge(std::clamp(units, 1, kMaxSurfaceEdge)), 1, kMaxSurfaceEdge);
    };
    pixels.minWidth = edge(spec.minWidth);
    pixels.minHeight = edge(spec.minHeight);
    pixels.maxWidth = edge(spec.maxWidth);
    pixels.maxHeight = edge(spec.maxHeight);
    return pixels;
}

void ServerWindow::ResizeSurface(IntRect frame)
{
    constexpr uint32 kEmptyPixel = 0xffd8d8d8;
    std::lock_guard<std::mutex> lock(surfaceLock);
    const PixelBuffer& old = surface.Buffer();
    if (old.width == frame.Width() && old.height == frame.Height())
        return;
    OwnedPixels fresh(frame.Width(), frame.Height());
    fresh.Fill(kEmptyPixel);
    // `old` refers into `surface`, so this copy must precede the move.
    fresh.CopyFrom(old, old.Bounds());
    surface = std::move(fresh);
    // After a shrink, damage may lie outside the new pixels.
    pendingDamage.IntersectWith(surface.Buffer().Bounds());
}

} // namespace display
