// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing calls of BView: each prepares the tree's painter with the
// view's clipping and state, draws, and tells the host what changed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "interface/Bitmap.h"
#include "interface/View.h"
#include "interface/ViewHost.h"
#include "interface/Window.h"

using display::FPoint;
using display::FRect;
using display::Painter;

namespace
{

FRect frect(BRect r)
{
    return FRect{r.left, r.top, r.right, r.bottom};
}

FPoint fpoint(BPoint p)
{
    return FPoint{p.x, p.y};
}

// Null points or a count of zero or less give an empty vector, so the polygon calls need just one
// check for bad input. Otherwise the result holds exactly count points, which is why those calls
// may pass count along with converted.data().
std::vector<FPoint> fpoints(const BPoint* points, int32 count)
{
    std::vector<FPoint> converted;
    if (points == nullptr || count <= 0)
        return converted;
    converted.reserve(size_t(count));
    for (int32 i = 0; i < count; i++)
        converted.push_back(fpoint(points[i]));
    return converted;
}

} // namespace

// Starts from the whole pixel area of the host and cuts it by the bounds of this view and of each
// ancestor, each moved by its own offset in the host and then scaled to pixels. Dereferences
// fHost, so callers check it first.
display::Region BView::_BoundsInHost() const
{
    display::Region area(fHost->HostPixels().Bounds());
    for (const BView* view = this; view != nullptr; view = view->fParent)
        area.IntersectWith(fHost->HostPixelRect(
            BRegion::ToPixels(view->Bounds().OffsetByCopy(view->_HostOffset()))));
    return area;
}

// The result is cached with the host's generation number and reused while that number stands.
// Whatever changes geometry, visibility or hierarchy has to call Changed() on the host, or drawing
// goes on with the old clipping.
display::Region BView::_VisibleRegion()
{
    if (fHost == nullptr || !_IsVisibleInTree())
        return display::Region();
    if (fClipGeneration == fHost->Generation())
        return fClipCache;
    // The bounds, cut by every ancestor's bounds, less the children.
    display::Region visible = _BoundsInHost();
    // Cutting the children out keeps a parent from painting over them. Testing the child's own
    // fHidden is enough here, because this view is already known to be visible in its tree.
    if (!(fFlags & B_DRAW_ON_CHILDREN)) {
        BPoint offset = _HostOffset();
        for (BView* child : fChildren) {
            if (child->fHidden == 0)
                visible.Exclude(
                    fHost->HostPixelRect(BRegion::ToPixels(child->fFrame.OffsetByCopy(offset))));
        }
    }
    fClipCache = visible;
    fClipGeneration = fHost->Generation();
    return visible;
}

// Returns nullptr when nothing could show, so callers draw and call _Drew only with a painter in
// hand. The painter is shared by the whole tree: target, origin, blending, pen size and text style
// are set afresh each time, so nothing is left over from another view.
Painter* BView::_Prepare()
{
    if (fHost == nullptr)
        return nullptr;
    display::Region clip = _VisibleRegion();
    // Set while _DrawTree runs Draw or DrawAfterChildren. It keeps their drawing inside the area
    // under update, the area the window then shows.
    if (fUpdateArea != nullptr)
        clip.IntersectWith(*fUpdateArea);
    BPoint offset = _HostOffset();
    // The user's clip is in the view's own units, so it is moved to host units before it is
    // scaled. At a scale of 2 with an offset of 10, an edge at 5 goes to 15 and then to pixel 30;
    // scaling first would put it at 20.
    if (fState.hasClip) {
        display::Region user = fState.clip.Pixels();
        user.OffsetBy(display::pixel_of(offset.x), display::pixel_of(offset.y));
        clip.IntersectWith(fHost->HostScale().ToPixels(user));
    }
    if (clip.IsEmpty())
        return nullptr;
    Painter& painter = fHost->HostPainter();
    painter.SetTarget(fHost->HostPixels(), clip);
    painter.SetOrigin(offset.x, offset.y);
    display::BlendState blend;
    blend.mode = fState.mode;
    blend.sourceAlpha = fState.sourceAlpha;
    blend.alphaFunction = fState.alphaFunction;
    blend.high = display::pack_color(fState.high);
    blend.low = display::pack_color(fState.low);
    painter.SetBlend(blend);
    painter.SetPenSize(fState.penSize);
    painter.SetTextStyle(display::TextStyle{fState.font.FaceId(), fState.font.Size()});
    return &painter;
}

// Reports the bounding box of the painter's clip, not the shape drawn, so a short line marks the
// view's whole clip as changed. It must follow a successful _Prepare, which sets that clip.
void BView::_Drew()
{
    // Drawing within an update is shown with the whole update.
    if (fUpdateArea == nullptr && fHost != nullptr)
        fHost->HostDrew(fHost->HostPainter().Clip().Bounds());
}

// Paints back to front: background, Draw, children, then DrawAfterChildren. A hidden view ends the
// walk for its whole subtree. Children get the original area rather than this view's visible part,
// which usually has them cut out.
void BView::_DrawTree(const display::Region& area)
{
    if (fHidden > 0)
        return;
    display::Region visible = _VisibleRegion();
    visible.IntersectWith(area);
    BPoint offset = _HostOffset();
    BRect updateRect;
    if (!visible.IsEmpty()) {
        // The background is set up here without _Prepare, so the view's own clip, drawing mode and
        // colors don't affect it. With the transparent color no fill happens, and what lies
        // beneath stays.
        if (!display::is_transparent_magic(fViewColor)) {
            Painter& painter = fHost->HostPainter();
            painter.SetTarget(fHost->HostPixels(), visible);
            display::BlendState fill;
            fill.high = display::pack_color(fViewColor);
            painter.SetBlend(fill);
            painter.FillRegion(visible);
        }
        // Draw expects view coordinates, so the pixel bounds go back to host units and then lose
        // the view's offset: at a scale of 2, a left edge at pixel 40 is unit 20, which is 5 in a
        // view at offset 15. It is a bounding box and may cover parts that are clipped.
        display::IntRect box = fHost->HostScale().ToUnits(visible.Bounds());
        updateRect = BRect(float(box.left), float(box.top), float(box.right), float(box.bottom))
                         .OffsetByCopy(-offset.x, -offset.y);
        if (fFlags & B_WILL_DRAW) {
            // Points at a local region, so it must be cleared before this method returns. While it
            // is set, _Prepare clips to it and _Drew stays silent.
            fUpdateArea = &visible;
            Draw(updateRect);
            fUpdateArea = nullptr;
        }
    }
    // Draw may change the tree: walk a copy of the children.
    std::vector<BView*> children = fChildren;
    // A child that an earlier sibling's drawing removed is no longer in fChildren. Only its
    // pointer is compared, so it is skipped without being touched.
    for (BView* child : children) {
        if (std::find(fChildren.begin(), fChildren.end(), child) != fChildren.end())
            child->_DrawTree(area);
    }
    // Both flags are required. B_DRAW_ON_CHILDREN also kept the children in the visible region,
    // which is what lets this second pass paint over them.
    if ((fFlags & (B_WILL_DRAW | B_DRAW_ON_CHILDREN)) == (B_WILL_DRAW | B_DRAW_ON_CHILDREN) &&
        !visible.IsEmpty()) {
        fUpdateArea = &visible;
        DrawAfterChildren(updateRect);
        fUpdateArea = nullptr;
    }
}

void BView::StrokeLine(BPoint end, pattern p)
{
    StrokeLine(fState.pen, end, p);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
    // The pen moves before _Prepare, so it ends up in the right place even when nothing is
    // visible. The overload without a start passes the pen by value, so its start survives this
    // assignment.
    fState.pen = end;
    if (Painter* painter = _Prepare()) {
        painter->StrokeLine(fpoint(start), fpoint(end), p);
        _Drew();
    }
}

void BView::StrokeRect(BRect rect, pattern p)
{
    if (Painter* painter = _Prepare()) {
        painter->StrokeRect(frect(rect), p);
        _Drew();
    }
}

void BView::FillRect(BRect rect, pattern p)
{
    if (Painter* painter = _Prepare()) {
        painter->FillRect(frect(rect), p);
        _Drew();
    }
}

// Lends the state B_OP_INVERT for one fill. _Prepare reads fState.mode on each call, so the change
// takes effect at once, and the caller's mode is put back afterwards.
void BView::InvertRect(BRect rect)
{
    drawing_mode mode = fState.mode;
    fState.mode = B_OP_INVERT;
    FillRect(rect);
    fState.mode = mode;
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
    if (Painter* painter = _Prepare()) {
        painter->StrokeRoundRect(frect(rect), xRadius, yRadius, p);
        _Drew();
    }
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
    if (Painter* painter = _Prepare()) {
        painter->FillRoundRect(frect(rect), xRadius, yRadius, p);
        _Drew();
    }
}

void BView::StrokeEllipse(BRect rect, pattern p)
{
    if (Painter* painter = _Prepare()) {
        painter->StrokeEllipse(frect(rect), p);
        _Drew();
    }
}

// Turns center and radii into the enclosing rectangle: center (50, 40) with radii 10 and 5 gives
// (40, 35, 60, 45).
void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
    StrokeEllipse(
        BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::FillEllipse(BRect rect, pattern p)
{
    if (Painter* painter = _Prepare()) {
        painter->FillEllipse(frect(rect), p);
        _Drew();
    }
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
    FillEllipse(
        BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
    BPoint points[3] = {a, b, c};
    StrokePolygon(points, 3, true, p);
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
    BPoint points[3] = {a, b, c};
    FillPolygon(points, 3, p);
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, pattern p)
{
    std::vector<FPoint> converted = fpoints(points, count);
    if (converted.empty())
        return;
    if (Painter* painter = _Prepare()) {
        painter->StrokePolygon(converted.data(), count, closed, p);
        _Drew();
    }
}

void BView::FillPolygon(const BPoint* points, int32 count, pattern p)
{
    std::vector<FPoint> converted = fpoints(points, count);
    if (converted.empty())
        return;
    if (Painter* painter = _Prepare()) {
        painter->FillPolygon(converted.data(), count, p);
        _Drew();
    }
}

// The region is moved to host units and scaled here, in the same order as the clip in _Prepare,
// because the painter is handed a region in pixels. The rectangle calls instead pass view units
// and rely on the origin set in _Prepare.
void BView::FillRegion(BRegion* region, pattern p)
{
    if (region == nullptr)
        return;
    if (Painter* painter = _Prepare()) {
        BPoint offset = _HostOffset();
        display::Region moved = region->Pixels();
        moved.OffsetBy(display::pixel_of(offset.x), display::pixel_of(offset.y));
        painter->FillRegion(fHost->HostScale().ToPixels(moved), p);
        _Drew();
    }
}

// The count is only a hint for reserving memory. Outside 1 to 99999 it is ignored and the vector
// grows as lines arrive. Lines left from an array that was not ended are dropped.
void BView::BeginLineArray(int32 count)
{
    fLines.clear();
    if (count > 0 && count < 100000)
        fLines.reserve(size_t(count));
    fInLineArray = true;
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color)
{
    if (fInLineArray)
        fLines.push_back(Line{start, end, color});
}

// Draws the batch with a single _Prepare and a single _Drew. Each line replaces just the high
// color; mode, low color and pen size are those of the view at this moment, not at BeginLineArray.
// The view's pen stays where it was.
void BView::EndLineArray()
{
    fInLineArray = false;
    if (Painter* painter = _Prepare()) {
        display::BlendState blend = painter->Blend();
        for (const Line& line : fLines) {
            blend.high = display::pack_color(line.color);
            painter->SetBlend(blend);
            painter->StrokeLine(fpoint(line.start), fpoint(line.end));
        }
        _Drew();
    }
    // Also done when nothing was visible, so the lines can't turn up in a later array.
    fLines.clear();
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
    DrawBitmap(bitmap, source, destination, 0);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination, uint32 options)
{
    if (bitmap == nullptr || !bitmap->IsValid())
        return;
    if (Painter* painter = _Prepare()) {
        // The source in the bitmap's own pixels.
        const display::Scale& scale = bitmap->HostScale();
        // A bitmap made for the screen has its own scale: at 2, a source edge at 10 reads from
        // pixel 20. The destination stays in view units.
        display::IntRect from = scale.ToPixels(BRegion::ToPixels(source));
        FRect sourcePixels{float(from.left), float(from.top), float(from.right),
                           float(from.bottom)};
        // A bitmap enlarged by the screen's scale rather than by the
        // caller is a picture to show finer, not pixels to show as blocks.
        bool smooth = (options & B_FILTER_BITMAP_BILINEAR) != 0 || !(scale == fHost->HostScale());
        // Both 32-bit spaces carry alpha for B_OP_OVER and B_OP_ALPHA.
        painter->DrawPixels(bitmap->Pixels(), true, sourcePixels, frect(destination),
                            smooth ? display::Sampling::Smooth : display::Sampling::Nearest);
        _Drew();
    }
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
    if (bitmap != nullptr)
        DrawBitmap(bitmap, bitmap->Bounds().OffsetToCopy(0, 0), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
    if (bitmap == nullptr)
        return;
    BRect source = bitmap->Bounds().OffsetToCopy(0, 0);
    DrawBitmap(bitmap, source, source.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
    DrawBitmap(bitmap, fState.pen);
}

// Nothing is queued here: the drawing is done by the same call as DrawBitmap.
void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination)
{
    DrawBitmap(bitmap, source, destination);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
    DrawBitmap(bitmap, where);
}

void BView::DrawString(const char* string, BPoint where)
{
    if (string != nullptr)
        DrawString(string, int32(strlen(string)), where);
}

void BView::DrawString(const char* string, int32 length, BPoint where)
{
    // The pen moves even if the string turns out to be null or empty.
    fState.pen = where;
    DrawString(string, length);
}

void BView::DrawString(const char* string)
{
    if (string != nullptr)
        DrawString(string, int32(strlen(string)));
}

void BView::DrawString(const char* string, int32 length)
{
    if (string == nullptr || length <= 0)
        return;
    Painter* painter = _Prepare();
    // With nothing visible the pen still advances by the measured width, so text that follows a
    // clipped string lands where it would have otherwise.
    if (painter == nullptr) {
        fState.pen.x += StringWidth(string, length);
        return;
    }
    fState.pen.x += painter->DrawString(string, length, fpoint(fState.pen));
    _Drew();
}

// A single char has no terminating zero, so the length of 1 must be given; the overload that calls
// strlen would read past it.
void BView::DrawChar(char c)
{
    DrawString(&c, 1);
}

void BView::DrawChar(char c, BPoint where)
{
    DrawString(&c, 1, where);
}

void BView::Invalidate()
{
    Invalidate(Bounds());
}

// Uses _BoundsInHost rather than _VisibleRegion, because the children inside the rectangle have to
// be drawn again too. Nothing is drawn here: the host collects the area for a later update.
void BView::Invalidate(BRect rect)
{
    if (fHost == nullptr || !rect.IsValid())
        return;
    // The area with everything in it, children included.
    display::Region area = _BoundsInHost();
    area.IntersectWith(fHost->HostPixelRect(BRegion::ToPixels(rect.OffsetByCopy(_HostOffset()))));
    if (!area.IsEmpty())
        fHost->HostInvalidate(area);
}

void BView::Invalidate(const BRegion* region)
{
    if (region == nullptr)
        return;
    // Each rectangle is handed over on its own; a window merges them and posts one update message
    // for all.
    for (int32 i = 0; i < region->CountRects(); i++)
        Invalidate(region->RectAt(i));
}

void BView::Sync()
{
    if (fHost != nullptr)
        fHost->HostFlush();
}

void BView::Flush()
{
    Sync();
}
