// SPDX-License-Identifier: GPL-3.0-or-later
// The view tree: hierarchy, geometry, state, conversions and the default
// hooks. Drawing is in ViewDrawing.cpp.
#include "interface/View.h"

#include <algorithm>
#include <cstring>

#include "app/Message.h"
#include "interface/ViewHost.h"
#include "interface/Window.h"
#include "server/DisplayServer.h"
#include "support/TypeConstants.h"

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , fFrame(frame)
    , fResizingMode(resizingMode)
    , fFlags(flags)
{
}

// Each field is optional: one that is absent from the archive leaves the default, which here means
// no following of the parent's size and no flags.
BView::BView(BMessage* archive)
    : BHandler(archive)
    , fResizingMode(B_FOLLOW_NONE)
    , fFlags(0)
{
    if (archive == nullptr)
        return;
    BRect frame;
    if (archive->FindRect("_frame", &frame) == B_OK)
        fFrame = frame;
    int32 value;
    if (archive->FindInt32("_resize_mode", &value) == B_OK)
        fResizingMode = uint32(value);
    if (archive->FindInt32("_flags", &value) == B_OK)
        fFlags = uint32(value);
    // The size is compared before the copy, so data of another length leaves the colour as it was
    // instead of overrunning it.
    auto color = [&](const char* field, rgb_color* out) {
        const void* data;
        ssize_t size;
        if (archive->FindData(field, B_RGB_COLOR_TYPE, &data, &size) == B_OK &&
            size == ssize_t(sizeof(rgb_color)))
            memcpy(out, data, sizeof(rgb_color));
    };
    color("_color", &fViewColor);
    color("_high", &fState.high);
    color("_low", &fState.low);
    const char* family;
    const char* style;
    // Family and style share one field name, the family at index 0 and the style at index 1, in
    // the order Archive adds them.
    if (archive->FindString("_fname", 0, &family) == B_OK &&
        archive->FindString("_fname", 1, &style) == B_OK)
        fState.font.SetFamilyAndStyle(family, style);
    float size;
    if (archive->FindFloat("_fsize", &size) == B_OK)
        fState.font.SetSize(size);
}

// Leaving the parent first detaches the whole subtree while the children are still linked. The
// hooks called for this view from here are BView's own, since the derived part is already
// destroyed.
BView::~BView()
{
    if (fParent != nullptr)
        fParent->RemoveChild(this);
    while (!fChildren.empty()) {
        BView* child = fChildren.back();
        // Unlinked before the delete, so the child's destructor finds no parent and does not
        // change this list a second time.
        RemoveChild(child);
        delete child;
    }
}

BArchivable* BView::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, "BView"))
        return nullptr;
    return new BView(archive);
}

// Writes the same field names that the archive constructor reads; a name changed in one must
// change in the other.
status_t BView::Archive(BMessage* into, bool deep) const
{
    status_t status = BHandler::Archive(into, deep);
    if (status != B_OK)
        return status;
    into->AddRect("_frame", fFrame);
    into->AddInt32("_resize_mode", int32(fResizingMode));
    into->AddInt32("_flags", int32(fFlags));
    into->AddData("_color", B_RGB_COLOR_TYPE, &fViewColor, sizeof(rgb_color));
    into->AddData("_high", B_RGB_COLOR_TYPE, &fState.high, sizeof(rgb_color));
    into->AddData("_low", B_RGB_COLOR_TYPE, &fState.low, sizeof(rgb_color));
    font_family family;
    font_style style;
    fState.font.GetFamilyAndStyle(&family, &style);
    into->AddString("_fname", family);
    into->AddString("_fname", style);
    return into->AddFloat("_fsize", fState.font.Size());
}

// Hooks that do nothing by default.
void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect) {}
void BView::DrawAfterChildren(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::Pulse() {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::WindowActivated(bool) {}

// An unhandled key climbs the parents one by one. The topmost view hands the window the message
// being dispatched, so the window can treat the key as its own.
void BView::KeyDown(const char* bytes, int32 numBytes)
{
    if (fParent != nullptr) {
        fParent->KeyDown(bytes, numBytes);
        return;
    }
    BWindow* window = Window();
    if (window != nullptr && window->CurrentMessage() != nullptr)
        window->MessageReceived(window->CurrentMessage());
}

void BView::KeyUp(const char* bytes, int32 numBytes)
{
    if (fParent != nullptr)
        fParent->KeyUp(bytes, numBytes);
}

void BView::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_PULSE:
        Pulse();
        return;
    // The wheel climbs to the parents, so a scrolling view further up can take it when the view
    // under the pointer does not.
    case B_MOUSE_WHEEL_CHANGED:
        if (fParent != nullptr) {
            fParent->MessageReceived(message);
            return;
        }
        break;
    default:
        break;
    }
    BHandler::MessageReceived(message);
}

void BView::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr)
        *width = fFrame.Width();
    if (height != nullptr)
        *height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
    float width, height;
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

void BView::MakeFocus(bool focus)
{
    BWindow* window = Window();
    if (window == nullptr)
        return;
    if (focus) {
        if (window->fFocus == this)
            return;
        // The window keeps the focus pointer, so the change goes through it; a view that already
        // has the focus has returned above.
        window->_SetFocus(this);
    } else if (window->fFocus == this) {
        // Giving up the focus works only for its holder, so MakeFocus(false) on one view cannot
        // take it from another.
        window->_SetFocus(nullptr);
    }
}

bool BView::IsFocus() const
{
    BWindow* window = Window();
    return window != nullptr && window->fFocus == this;
}

// --- The tree ---

void BView::AddChild(BView* child, BView* before)
{
    if (child == nullptr || child == this || child->fParent != nullptr || child->fHost != nullptr)
        return;
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(at, child);
    child->fParent = this;
    if (fHost == nullptr)
        return;
    child->_Attach(fHost);
    fHost->Changed();
    child->Invalidate();
    child->_AttachHooks();
    child->_AllAttachedHooks();
    if (BWindow* window = Window()) {
        window->_CheckPulse();
        BPrivate::accessible_notify(window, child, BPrivate::AccessibleChange::ViewAdded);
    }
}

bool BView::RemoveChild(BView* child)
{
    if (child == nullptr || child->fParent != this)
        return false;
    if (fHost != nullptr) {
        BPrivate::accessible_notify(Window(), child, BPrivate::AccessibleChange::ViewRemoved);
        Invalidate(child->fFrame);
        child->_DetachHooks();
        child->_AllDetachedHooks();
        child->_Detach();
        fHost->Changed();
    }
    fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
    child->fParent = nullptr;
    return true;
}

bool BView::RemoveSelf()
{
    return fParent != nullptr && fParent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || size_t(index) >= fChildren.size())
        return nullptr;
    return fChildren[size_t(index)];
}

BView* BView::NextSibling() const
{
    if (fParent == nullptr)
        return nullptr;
    auto& siblings = fParent->fChildren;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    return at + 1 < siblings.end() ? *(at + 1) : nullptr;
}

BView* BView::PreviousSibling() const
{
    if (fParent == nullptr)
        return nullptr;
    auto& siblings = fParent->fChildren;
    auto at = std::find(siblings.begin(), siblings.end(), this);
    return at != siblings.begin() ? *(at - 1) : nullptr;
}

BView* BView::Parent() const
{
    // The top view of a window or bitmap is the kit's own, not the caller's.
    if (fParent != nullptr && fParent->fParent == nullptr && fParent->fHost != nullptr)
        return nullptr;
    return fParent;
}

// Searches depth first: a child, then everything below it, then the next child. The view itself is
// not compared, and of several views with the same name the first in this order is returned.
BView* BView::FindView(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (BView* child : fChildren) {
        if (child->Name() != nullptr && strcmp(child->Name(), name) == 0)
            return child;
        if (BView* found = child->FindView(name))
            return found;
    }
    return nullptr;
}

// Null while the view is detached, and also when its host has no window.
BWindow* BView::Window() const
{
    return fHost != nullptr ? fHost->HostWindow() : nullptr;
}

void BView::_Attach(BPrivate::ViewHost* host)
{
    fHost = host;
    fClipGeneration = 0;
    if (BWindow* window = host->HostWindow()) {
        // The view joins the window's handlers before its next handler is set, as BHandler
        // requires both to belong to the same looper. Messages it does not handle then pass from
        // view to parent and finally to the window.
        window->AddHandler(this);
        SetNextHandler(fParent != nullptr ? static_cast<BHandler*>(fParent) : window);
    }
    for (BView* child : fChildren)
        child->_Attach(host);
}

void BView::_Detach()
{
    // Children go first, and each view still has its host when it is reported as removed; the
    // pointer is cleared last.
    for (BView* child : fChildren)
        child->_Detach();
    if (fHost != nullptr) {
        fHost->HostViewRemoved(this);
        if (BWindow* window = fHost->HostWindow())
            window->RemoveHandler(this);
    }
    fHost = nullptr;
}

void BView::_AttachHooks()
{
    AttachedToWindow();
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->_AttachHooks();
}

// Children come before their parent, so when AllAttached runs here, the views below have had both
// of their hooks.
void BView::_AllAttachedHooks()
{
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->_AllAttachedHooks();
    AllAttached();
}

void BView::_DetachHooks()
{
    DetachedFromWindow();
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->_DetachHooks();
}

void BView::_AllDetachedHooks()
{
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->_AllDetachedHooks();
    AllDetached();
}

void BView::_Changed()
{
    if (fHost != nullptr)
        fHost->Changed();
}

// --- Geometry ---

BRect BView::Bounds() const
{
    // The size comes from the frame and the position from the scroll origin: a view 100 wide and
    // 50 high, scrolled down by 40, has the bounds (0, 40, 100, 90).
    return BRect(fOriginX, fOriginY, fOriginX + fFrame.Width(), fOriginY + fFrame.Height());
}

// Moving, resizing and following the parent all end here, so redraw, child layout and hooks stay
// in one order. An unchanged frame returns at once and calls no hook.
void BView::_SetFrame(BRect frame)
{
    if (frame == fFrame)
        return;
    BRect old = fFrame;
    fFrame = frame;
    _Changed();
    // The parent repaints both the old and the new place, since the view may uncover part of what
    // it covered. A view without a parent can only redraw itself.
    if (fHost != nullptr) {
        if (fParent != nullptr)
            fParent->Invalidate(old | frame);
        else
            Invalidate();
    }
    float dw = frame.Width() - old.Width();
    float dh = frame.Height() - old.Height();
    if ((fFlags & B_FRAME_EVENTS) && frame.LeftTop() != old.LeftTop())
        FrameMoved(frame.LeftTop());
    // A plain move leaves the children alone, because their frames are relative to this view. They
    // are resized whether or not B_FRAME_EVENTS is set, and before FrameResized, so that hook sees
    // their new frames.
    if (dw != 0 || dh != 0) {
        // Indexed, with the size read again each round, because a child's frame hook may change
        // this list and invalidate an iterator.
        for (size_t i = 0; i < fChildren.size(); i++)
            fChildren[i]->_ParentResized(dw, dh);
        if (fFlags & B_FRAME_EVENTS)
            FrameResized(frame.Width(), frame.Height());
    }
}

// The resizing mode holds four bits for each edge, from the lowest up: left, top, right, bottom.
// With a parent 20 wider, an edge that follows the end moves by 20, one that follows the centre by
// 10, and any other stays. A fixed left with a right at the end thus widens the view by 20.
void BView::_ParentResized(float dw, float dh)
{
    auto shift = [](uint32 rule, float delta) {
        switch (rule) {
        case BPrivate::kFollowEnd:
            return delta;
        case BPrivate::kFollowCenter:
            return delta / 2;
        default:
            return 0.0f;
        }
    };
    BRect frame = fFrame;
    frame.left += shift(fResizingMode & 0xf, dw);
    frame.top += shift((fResizingMode >> 4) & 0xf, dh);
    frame.right += shift((fResizingMode >> 8) & 0xf, dw);
    frame.bottom += shift((fResizingMode >> 12) & 0xf, dh);
    _SetFrame(frame);
}

void BView::MoveBy(float dx, float dy)
{
    _SetFrame(fFrame.OffsetByCopy(dx, dy));
}

void BView::MoveTo(BPoint where)
{
    _SetFrame(fFrame.OffsetToCopy(where));
}

void BView::ResizeBy(float dx, float dy)
{
    ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void BView::ResizeTo(float width, float height)
{
    _SetFrame(BRect(fFrame.left, fFrame.top, fFrame.left + width, fFrame.top + height));
}

// Scrolling moves the origin of the bounds, not the frame. Children move along on screen because
// _HostOffset subtracts this origin, and their own frames stay unchanged.
void BView::ScrollTo(BPoint where)
{
    if (where.x == fOriginX && where.y == fOriginY)
        return;
    fOriginX = where.x;
    fOriginY = where.y;
    _Changed();
    Invalidate();
}

void BView::ScrollBy(float dx, float dy)
{
    ScrollTo(BPoint(fOriginX + dx, fOriginY + dy));
}

void BView::SetAccessibleName(const char* name)
{
    std::string wanted = name != nullptr ? name : "";
    if (wanted == fAccessibleName)
        return;
    fAccessibleName = std::move(wanted);
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Name);
}

void BView::SetAccessibleDescription(const char* description)
{
    std::string wanted = description != nullptr ? description : "";
    if (wanted == fAccessibleDescription)
        return;
    fAccessibleDescription = std::move(wanted);
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Description);
}

void BView::SetFlags(uint32 flags)
{
    fFlags = flags;
    _Changed();
    // The window checks its pulse again, as the new flags may add or drop a view that wants it.
    if (BWindow* window = Window())
        window->_CheckPulse();
}

void BView::Hide()
{
    if (fHidden++ != 0)
        return;
    _Changed();
    if (fHost != nullptr && fParent != nullptr)
        fParent->Invalidate(fFrame);
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Shown);
}

void BView::Show()
{
    if (fHidden == 0 || --fHidden != 0)
        return;
    _Changed();
    Invalidate();
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Shown);
}

bool BView::_IsVisibleInTree() const
{
    for (const BView* view = this; view != nullptr; view = view->fParent) {
        if (view->fHidden > 0)
            return false;
    }
    return true;
}

// True as well when a parent further up or the window itself is hidden. Without a window only the
// view tree decides.
bool BView::IsHidden() const
{
    if (!_IsVisibleInTree())
        return true;
    BWindow* window = Window();
    return window != nullptr && window->IsHidden();
}

// The sum to add to a point in this view to get host coordinates. With the view at left 10 in a
// parent at left 100 that is scrolled right by 30, x becomes 10 + 100 - 30 = 80.
BPoint BView::_HostOffset() const
{
    BPoint offset(0, 0);
    for (const BView* view = this; view != nullptr; view = view->fParent) {
        offset.x += view->fFrame.left - view->fOriginX;
        offset.y += view->fFrame.top - view->fOriginY;
    }
    return offset;
}

// Finds the frontmost visible view at a point in host coordinates. Children are tried only when
// the point lies inside this view, so the part of a child that sticks out is not hit.
BView* BView::_ViewAt(BPoint hostPoint)
{
    if (fHidden > 0)
        return nullptr;
    BPoint local = hostPoint - _HostOffset();
    // Bounds from 0 to 9 take x from -0.5 up to but not including 9.5; a neighbour that starts at
    // 10 takes 9.5 itself, so no point falls between two views or into both.
    BRect bounds = Bounds();
    // Points are pixel centres: a pixel belongs to the view when its centre
    // lies within the bounds' outer edges.
    if (local.x < bounds.left - 0.5f || local.x >= bounds.right + 0.5f ||
        local.y < bounds.top - 0.5f || local.y >= bounds.bottom + 0.5f)
        return nullptr;
    // Later children lie in front of earlier ones, hence the search from the back of the list.
    for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
        if (BView* found = (*it)->_ViewAt(hostPoint))
            return found;
    }
    return this;
}

// --- Conversions ---

void BView::ConvertToParent(BPoint* point) const
{
    // For a frame at left 10 and a view scrolled to 30, the local x 35 becomes 35 + 10 - 30 = 15
    // in the parent.
    point->x += fFrame.left - fOriginX;
    point->y += fFrame.top - fOriginY;
}

BPoint BView::ConvertToParent(BPoint point) const
{
    ConvertToParent(&point);
    return point;
}

void BView::ConvertFromParent(BPoint* point) const
{
    point->x -= fFrame.left - fOriginX;
    point->y -= fFrame.top - fOriginY;
}

BPoint BView::ConvertFromParent(BPoint point) const
{
    ConvertFromParent(&point);
    return point;
}

void BView::ConvertToParent(BRect* rect) const
{
    rect->OffsetBy(fFrame.left - fOriginX, fFrame.top - fOriginY);
}

BRect BView::ConvertToParent(BRect rect) const
{
    ConvertToParent(&rect);
    return rect;
}

void BView::ConvertFromParent(BRect* rect) const
{
    rect->OffsetBy(fOriginX - fFrame.left, fOriginY - fFrame.top);
}

BRect BView::ConvertFromParent(BRect rect) const
{
    ConvertFromParent(&rect);
    return rect;
}

void BView::ConvertToScreen(BPoint* point) const
{
    // Without a host there is no screen position, and the point is left as it is; the rectangle
    // versions then shift by zero.
    if (fHost == nullptr)
        return;
    *point += _HostOffset() + fHost->HostScreenOrigin();
}

BPoint BView::ConvertToScreen(BPoint point) const
{
    ConvertToScreen(&point);
    return point;
}

void BView::ConvertFromScreen(BPoint* point) const
{
    if (fHost == nullptr)
        return;
    *point -= _HostOffset() + fHost->HostScreenOrigin();
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
    ConvertFromScreen(&point);
    return point;
}

void BView::ConvertToScreen(BRect* rect) const
{
    // The conversion is a pure shift, so the converted point (0, 0) is the offset for the whole
    // rectangle and its size is kept.
    BPoint offset = ConvertToScreen(BPoint(0, 0));
    rect->OffsetBy(offset);
}

BRect BView::ConvertToScreen(BRect rect) const
{
    ConvertToScreen(&rect);
    return rect;
}

void BView::ConvertFromScreen(BRect* rect) const
{
    BPoint offset = ConvertFromScreen(BPoint(0, 0));
    rect->OffsetBy(offset);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
    ConvertFromScreen(&rect);
    return rect;
}

// --- State ---

void BView::SetViewColor(rgb_color color)
{
    // Takes effect at the next drawing, as nothing is invalidated here. The view colour lies
    // outside fState, so PushState and PopState leave it alone.
    fViewColor = color;
}

void BView::SetHighColor(rgb_color color)
{
    fState.high = color;
}

void BView::SetLowColor(rgb_color color)
{
    fState.low = color;
}

void BView::SetDrawingMode(drawing_mode mode)
{
    fState.mode = mode;
}

void BView::SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc)
{
    fState.sourceAlpha = srcAlpha;
    fState.alphaFunction = alphaFunc;
}

void BView::GetBlendingMode(source_alpha* srcAlpha, alpha_function* alphaFunc) const
{
    if (srcAlpha != nullptr)
        *srcAlpha = fState.sourceAlpha;
    if (alphaFunc != nullptr)
        *alphaFunc = fState.alphaFunction;
}

void BView::SetPenSize(float size)
{
    // Negative sizes become 0.
    fState.penSize = size > 0 ? size : 0;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
    // The mask picks which parts of the font are taken over; the rest of the current font stays.
    if (font != nullptr)
        fState.font._SetParts(*font, mask);
}

void BView::GetFont(BFont* font) const
{
    if (font != nullptr)
        *font = fState.font;
}

void BView::SetFontSize(float size)
{
    fState.font.SetSize(size);
}

float BView::StringWidth(const char* string) const
{
    return fState.font.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
    return fState.font.StringWidth(string, length);
}

void BView::GetFontHeight(font_height* height) const
{
    fState.font.GetHeight(height);
}

void BView::PushState()
{
    // Saves a full copy of the drawing state, with colours, modes, pen, font and clip, and leaves
    // the current one in force.
    fStateStack.push_back(std::make_unique<DrawState>(fState));
}

void BView::PopState()
{
    // A PopState without a matching PushState changes nothing.
    if (fStateStack.empty())
        return;
    fState = *fStateStack.back();
    fStateStack.pop_back();
}

void BView::ConstrainClippingRegion(BRegion* region)
{
    // A null region lifts the clip, while an empty one still counts as a clip and lets nothing
    // through. The region is copied, so the caller keeps its own.
    fState.hasClip = region != nullptr;
    fState.clip = region != nullptr ? *region : BRegion();
}

void BView::GetClippingRegion(BRegion* region) const
{
    if (region == nullptr)
        return;
    region->MakeEmpty();
    if (fHost == nullptr)
        return;
    // The visible region comes in the host's device pixels: it is scaled to units first, then
    // moved by the negated host offset into this view's coordinates. With an offset of 100, units
    // 100 to 149 become 0 to 49. The view's own clip is in view coordinates already, so it is
    // applied last.
    display::Region visible =
        fHost->HostScale().ToUnits(const_cast<BView*>(this)->_VisibleRegion());
    BPoint offset = _HostOffset();
    visible.OffsetBy(-display::pixel_of(offset.x), -display::pixel_of(offset.y));
    region->Pixels() = visible;
    if (fState.hasClip)
        region->IntersectWith(&fState.clip);
}

// --- Input ---

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
    int32 x = 0;
    int32 y = 0;
    uint32 held = 0;
    // Without a window the display server is not asked, and the result is the screen point (0, 0)
    // with no button held.
    if (Window() != nullptr)
        display::DisplayServer::Get()->GetPointer(&x, &y, &held);
    if (location != nullptr)
        *location = ConvertFromScreen(BPoint(float(x), float(y)));
    if (buttons != nullptr)
        *buttons = held;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32)
{
    fMouseEventMask = mask;
    BWindow* window = Window();
    // The first view to ask for pointer events gets them; one that already holds fMouseView is not
    // displaced.
    if (window != nullptr && (mask & B_POINTER_EVENTS) && window->fMouseView == nullptr)
        window->fMouseView = this;
    return B_OK;
}

status_t BView::SetEventMask(uint32 mask, uint32)
{
    fEventMask = mask;
    return B_OK;
}
