// SPDX-License-Identifier: GPL-3.0-or-later
// What a view tree draws into: a window or a bitmap. Private to the
// interface kit.
//
// A host owns the top view of its tree and the pixels the tree draws in;
// its coordinates are units (0, 0 at the top left), which its scale maps
// to those pixels: a window's is the display's, a bitmap's 1 unless it is
// made for the screen. Regions of the host (clipping, updates) are in
// pixels. All calls come from the thread that holds the host's lock.
#pragma once

#include "interface/Point.h"
#include "server/Painter.h"

class BView;
class BWindow;

namespace BPrivate
{

class ViewHost
{
public:
    virtual ~ViewHost() = default;

    virtual const display::PixelBuffer& HostPixels() = 0;
    // The window of the tree, nullptr for a bitmap.
    virtual BWindow* HostWindow() = 0;
    // Where host coordinate (0, 0) lies on the screen.
    virtual BPoint HostScreenOrigin() = 0;
    // Pixels were drawn outside an update: show them after this message.
    virtual void HostDrew(const display::IntRect& area) = 0;
    // The area must be drawn again: the host schedules an update.
    virtual void HostInvalidate(const display::Region& area) = 0;
    // Shows what has been drawn so far.
    virtual void HostFlush() = 0;
    // A view left the tree (for the window's focus and mouse tracking).
    virtual void HostViewRemoved(BView* view) = 0;

    // One painter per tree, reused by every view's drawing.
    display::Painter& HostPainter() { return fPainter; }
    const display::Scale& HostScale() const { return fScale; }
    // The pixels of a rectangle of units (whole units, as BRegion takes them).
    display::IntRect HostPixelRect(const display::IntRect& units) const
    {
        return fScale.ToPixels(units);
    }
    // Bumped by every change of geometry, visibility or hierarchy, so that
    // views know when their cached clipping is stale.
    uint32 Generation() const { return fGeneration; }
    void Changed() { fGeneration++; }

protected:
    void SetHostScale(const display::Scale& scale)
    {
        fScale = scale;
        fPainter.SetScale(scale);
        Changed();
    }

private:
    display::Painter fPainter;
    display::Scale fScale;
    uint32 fGeneration = 1;
};

} // namespace BPrivate
