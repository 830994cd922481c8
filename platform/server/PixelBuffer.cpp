// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/PixelBuffer.h"

#include <cstring>

namespace display
{

bool OwnedPixels::Resize(int32 width, int32 height)
{
    // Refused sizes return before anything changes, so the old pixels and view stay usable.
    if (width < 0 || height < 0 || width > kMaxSurfaceEdge || height > kMaxSurfaceEdge)
        return false;
    size_t count = size_t(width) * size_t(height);
    // A zero edge is accepted and leaves no storage, so `bits` is nullptr; the trailing () zeroes
    // new pixels.
    fStorage.reset(count > 0 ? new uint32[count]() : nullptr);
    // reset() has freed the old pixels, so a PixelBuffer copied out before Resize must not be used
    // after it.
    fBuffer = PixelBuffer{fStorage.get(), width, height, width};
    return true;
}

void OwnedPixels::Fill(uint32 pixel)
{
    if (fStorage)
        std::fill_n(fStorage.get(), size_t(fBuffer.width) * size_t(fBuffer.height), pixel);
}

void OwnedPixels::CopyFrom(const PixelBuffer& from, IntRect rect)
{
    copy_pixels(from, fBuffer, rect);
}

void copy_pixels(const PixelBuffer& from, const PixelBuffer& to, IntRect rect)
{
    // Clipping to both buffers keeps the row and column offsets in range; no overlap gives an
    // empty rectangle.
    rect = rect & from.Bounds() & to.Bounds();
    if (!rect.IsValid() || from.bits == nullptr || to.bits == nullptr)
        return;
    size_t bytes = size_t(rect.Width()) * 4;
    for (int32 y = rect.top; y <= rect.bottom; y++)
        memcpy(to.Row(y) + rect.left, from.Row(y) + rect.left, bytes);
}

} // namespace display
