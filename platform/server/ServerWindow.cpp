#include "server/ServerWindow.h"

namespace display
{

void ServerWindow::ResizeSurface(IntRect frame)
{
    constexpr uint32 kEmptyPixel = 0xffd8d8d8;
    std::lock_guard<std::mutex> lock(surfaceLock);
    const PixelBuffer& old = surface.Buffer();
    if (old.width == frame.Width() && old.height == frame.Height())
        return;
    OwnedPixels fresh(frame.Width(), frame.Height());
    fresh.Fill(kEmptyPixel);
    fresh.CopyFrom(old, old.Bounds());
    surface = std::move(fresh);
    pendingDamage.IntersectWith(surface.Buffer().Bounds());
}

} // namespace display
