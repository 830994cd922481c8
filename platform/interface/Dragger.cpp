// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Dragger.h"

#include <atomic>
#include <cmath>

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/Window.h"

namespace look = BPrivate::look;

namespace
{

// How far the pointer moves (either axis) before a press becomes a drag.
constexpr float kDragDistance = 3;

// Atomic because a handler may be installed from one thread while a window's thread reads it at
// the end of a drag.
std::atomic<BDragger::drop_handler> gDropHandler{nullptr};

} // namespace

BDragger::BDragger(BRect frame, BView* target, uint32 resizingMode, uint32 flags)
    : BView(frame, "_dragger_", resizingMode, flags)
    , fTarget(target)
{
}

BDragger::~BDragger() = default;

BDragger::drop_handler BDragger::SetDropHandler(drop_handler handler)
{
    return gDropHandler.exchange(handler);
}

void BDragger::AttachedToWindow()
{
    // A target given to the constructor is kept. A null one is filled in at the first attachment
    // that has a parent, and later attachments don't replace it.
    if (fTarget == nullptr)
        fTarget = Parent();
    // The handle covers a corner of the target: it stands on its colour.
    if (Parent() != nullptr)
        SetViewColor(Parent()->ViewColor());
}

void BDragger::Draw(BRect)
{
    // A small raised square with a grip of diagonal lines, pressed in
    // while it is dragged.
    BRect r = Bounds();
    look::outline(this, r, look::dark_shadow());
    r.InsetBy(1, 1);
    if (fTracking)
        look::edge(this, r, look::shadow(), look::face());
    else
        look::bevel(this, r, look::Bevel::Raised);
    r.InsetBy(1, 1);
    if (!r.IsValid())
        return;
    SetHighColor(fTracking ? look::pressed_face() : look::face());
    FillRect(r);
    // The count must match the loop: a width of 6 gives 3 + 1 = 4 lines, for d = 0, 2, 4 and 6.
    // The lines get shorter towards the bottom right corner.
    BeginLineArray(int32(r.Width() / 2) + 1);
    for (float d = 0; d <= r.Width(); d += 2)
        AddLine(BPoint(r.left + d, r.bottom), BPoint(r.right, r.top + d), look::shadow());
    EndLineArray();
}

void BDragger::MouseDown(BPoint where)
{
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    // Without a current message the press counts as a primary one. The test below wants exactly
    // that button, so a press with a second button held starts nothing.
    int32 buttons = B_PRIMARY_MOUSE_BUTTON;
    if (message != nullptr)
        message->FindInt32("buttons", &buttons);
    if (fTarget == nullptr || buttons != B_PRIMARY_MOUSE_BUTTON)
        return;
    fTracking = true;
    fDragging = false;
    // The press is kept in screen coordinates, so the distance is right even if the view moves
    // meanwhile. The same point in the target's coordinates becomes "_drop_offset_", taken at the
    // press and not where the drag is recognised.
    fPressScreen = ConvertToScreen(where);
    fPressInTarget = fTarget->ConvertFromScreen(fPressScreen);
    SetMouseEventMask(B_POINTER_EVENTS);
    Invalidate();
}

void BDragger::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!fTracking || fDragging)
        return;
    if (_FarFromPress(where))
        _StartDrag();
}

bool BDragger::_FarFromPress(BPoint where) const
{
    BPoint screen = ConvertToScreen(where);
    // The distance must be exceeded on one axis: a move of 3 pixels both across and down is still
    // a press, 4 on either axis is a drag.
    return std::fabs(screen.x - fPressScreen.x) > kDragDistance ||
           std::fabs(screen.y - fPressScreen.y) > kDragDistance;
}

void BDragger::_StartDrag()
{
    // Set before the archive is tried, so a failure isn't repeated on every move; fArchive then
    // stays null and MouseUp() delivers nothing. The archive shows the target as it is now, not at
    // the release.
    fDragging = true;
    auto archive = std::make_unique<BMessage>(B_ARCHIVED_OBJECT);
    if (fTarget->Archive(archive.get(), true) == B_OK)
        fArchive = std::move(archive);
}

void BDragger::MouseUp(BPoint where)
{
    if (!fTracking)
        return;
    // Moves merged away by a busy window still make a drag.
    if (!fDragging && _FarFromPress(where))
        _StartDrag();
    fTracking = false;
    fDragging = false;
    Invalidate();
    // Moving the archive into a local empties fArchive for the next drag and frees the message
    // when this method returns, after the handler has run.
    std::unique_ptr<BMessage> archive = std::move(fArchive);
    // Loaded once, so the null test and the call use the same handler even if another thread
    // replaces it in between.
    drop_handler handler = gDropHandler.load();
    if (archive == nullptr || handler == nullptr)
        return;
    archive->AddPoint("_drop_point_", ConvertToScreen(where));
    archive->AddPoint("_drop_offset_", fPressInTarget);
    handler(*archive);
}
