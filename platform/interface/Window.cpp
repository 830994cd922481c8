// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Window.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/Application.h"
#include "app/Message.h"
#include "app/MessageRunner.h"
#include "interface/Region.h"
#include "interface/Screen.h"
#include "interface/View.h"
#include "server/DisplayServer.h"

namespace
{

// Private messages of a window to itself.
constexpr uint32 kMsgUpdate = four_cc("_UPD");

// The view at the root of every window's tree.
class TopView final : public BView
{
public:
    // The flags are 0, so without B_WILL_DRAW _DrawTree fills this view's background but does not
    // call its Draw. It follows all sides to keep covering the window.
    explicit TopView(BRect bounds)
        : BView(bounds, "top view", B_FOLLOW_ALL, 0)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    }
};

// Types without a look of their own, B_TITLED_WINDOW among them, become titled windows.
window_look look_of(window_type type)
{
    switch (type) {
    case B_MODAL_WINDOW:
        return B_MODAL_WINDOW_LOOK;
    case B_DOCUMENT_WINDOW:
        return B_DOCUMENT_WINDOW_LOOK;
    case B_BORDERED_WINDOW:
        return B_BORDERED_WINDOW_LOOK;
    case B_FLOATING_WINDOW:
        return B_FLOATING_WINDOW_LOOK;
    default:
        return B_TITLED_WINDOW_LOOK;
    }
}

// Only modal and floating windows differ in feel. Document and bordered windows have a look of
// their own but behave as normal ones.
window_feel feel_of(window_type type)
{
    switch (type) {
    case B_MODAL_WINDOW:
        return B_MODAL_APP_WINDOW_FEEL;
    case B_FLOATING_WINDOW:
        return B_FLOATING_APP_WINDOW_FEEL;
    default:
        return B_NORMAL_WINDOW_FEEL;
    }
}

display::DisplayServer* server()
{
    return display::DisplayServer::Get();
}

// The window's frame in whole units: a frame includes both edges.
display::IntRect unit_frame(BRect frame)
{
    return BRegion::ToPixels(frame);
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
    : BLooper(title)
{
    _Init(frame, title, look_of(type), feel_of(type), flags);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32)
    : BLooper(title)
{
    _Init(frame, title, look, feel, flags);
}

// The order matters. The frame must be stored before Bounds() and _Spec() read it, the scale set
// before _ResizePixels uses it, and the pixels and top view made before the server learns of the
// window and gets a messenger to it.
void BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel,
                    uint32 flags)
{
    // An invalid frame shrinks to its left top corner: (10, 10, 5, 5) becomes (10, 10, 10, 10),
    // which is one unit wide and high since both edges count.
    if (!frame.IsValid())
        frame = BRect(frame.left, frame.top, frame.left, frame.top);
    fFrame = frame;
    fTitle = title != nullptr ? title : "";
    fLook = look;
    fFeel = feel;
    fFlags = flags;
    // The window keeps the display's scale of when it was made.
    display::Scale scale = server()->DisplayScale();
    SetHostScale(scale);
    display::IntRect units = unit_frame(frame);
    _ResizePixels(units);
    fTopView = new TopView(Bounds());
    fTopView->_Attach(this);
    fDisplayId = server()->CreateWindow(_Spec(), scale, units, BMessenger(this));
    BApplication::AddWindow(this);
}

// The accessible listener hears first, while the window is still whole. The pulse timer stops
// before the tree goes, so it sends no more messages. The top view is deleted here in the body
// because views that leave still call back into this host, whose members must be alive.
BWindow::~BWindow()
{
    BPrivate::with_accessible_listener(
        [this](BPrivate::AccessibleListener* listener) { listener->WindowGone(this); });
    BApplication::RemoveWindow(this);
    fPulseRunner.reset();
    server()->DestroyWindow(fDisplayId);
    // Its children are told they leave (DetachedFromWindow), then deleted.
    delete fTopView;
}

// Sends the full description each time, so any change of title, look, feel, flags or size limits
// must be followed by this call to reach the server.
void BWindow::_UpdateSpec()
{
    server()->UpdateWindow(fDisplayId, _Spec());
}

display::WindowSpec BWindow::_Spec() const
{
    display::WindowSpec spec;
    {
        // The lock has its own scope because Frame() below takes the same mutex, which can't be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(fFrameLock);
        spec.title = fTitle;
    }
    switch (fLook) {
    case B_BORDERED_WINDOW_LOOK:
        spec.decoration = display::Decoration::Bordered;
        break;
    case B_NO_BORDER_WINDOW_LOOK:
        spec.decoration = display::Decoration::Borderless;
        break;
    default:
        spec.decoration = display::Decoration::Titled;
        break;
    }
    spec.popup = fFeel == B_POPUP_MENU_WINDOW_FEEL;
    spec.trayIcon = fFeel == B_TRAY_ICON_WINDOW_FEEL;
    spec.desktop = fFeel == B_DESKTOP_WINDOW_FEEL;
    spec.toolTip = fFeel == B_TOOL_TIP_WINDOW_FEEL;
    // The feel wins over the look: a tray icon, popup or tool tip is borderless whatever look was
    // asked for.
    if (spec.trayIcon || spec.popup || spec.toolTip)
        spec.decoration = display::Decoration::Borderless;
    spec.modal = fFeel == B_MODAL_APP_WINDOW_FEEL || fFeel == B_MODAL_SUBSET_WINDOW_FEEL ||
                 fFeel == B_MODAL_ALL_WINDOW_FEEL;
    spec.floating = fLook == B_FLOATING_WINDOW_LOOK || fFeel == B_FLOATING_APP_WINDOW_FEEL ||
                    fFeel == B_FLOATING_SUBSET_WINDOW_FEEL || fFeel == B_FLOATING_ALL_WINDOW_FEEL;
    // Resizing is refused outright only when both directions are fixed. A window fixed in one
    // direction stays resizable, and equal minimum and maximum limits below hold that direction.
    bool noH = (fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0;
    bool noV = (fFlags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0;
    spec.resizable = !(noH && noV);
    spec.zoomable = !(fFlags & B_NOT_ZOOMABLE);
    spec.closable = !(fFlags & B_NOT_CLOSABLE);
    spec.minimizable = !(fFlags & B_NOT_MINIMIZABLE);
    spec.avoidFocus = (fFlags & B_AVOID_FOCUS) != 0 || spec.popup || spec.toolTip;
    BRect frame = Frame();
    // Limits are in frame units (a width of 99 is 100 units).
    spec.minWidth = noH ? int32(frame.Width()) + 1 : int32(fMinWidth) + 1;
    // A fixed width of 99 gives 100 for both limits. The cap keeps a huge maximum within what an
    // int32 can hold: 1e12 becomes 16001.
    spec.maxWidth = noH ? int32(frame.Width()) + 1 : int32(std::min(fMaxWidth, 16000.0f)) + 1;
    spec.minHeight = noV ? int32(frame.Height()) + 1 : int32(fMinHeight) + 1;
    spec.maxHeight = noV ? int32(frame.Height()) + 1 : int32(std::min(fMaxHeight, 16000.0f)) + 1;
    return spec;
}

// Handles the messages meant for the window itself and passes the others on to BLooper. What the
// handlers draw outside an update is gathered in fDrawn and shown by the flush at the end.
void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    // Answered before anything else and whatever the handler, so that it doesn't count as user
    // activity.
    if (message->what == display::kMsgServerSync) {
        int64 token = 0;
        message->FindInt64("token", &token);
        server()->AcknowledgeSync(token);
        return;
    }
    server()->NoteActivity();
    bool forWindow = handler == this || handler == nullptr;
    BPoint dropPoint;
    // Any message to the window that carries a drop point goes to the view under that point, even
    // if its code is one the switch below would handle.
    if (forWindow && message->FindPoint(display::kDropPointField, &dropPoint) == B_OK) {
        BView* under = fTopView->_ViewAt(dropPoint);
        BLooper::DispatchMessage(message, under != nullptr ? under : handler);
        return;
    }
    // A message addressed to another handler is switched on as 0 and so reaches the default case.
    // A B_PULSE sent straight to a view thus does not pulse the whole window.
    switch (forWindow ? message->what : 0) {
    case kMsgUpdate:
        _Update();
        break;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
    case B_MOUSE_WHEEL_CHANGED:
        _HandleMouse(message);
        break;
    case B_KEY_DOWN:
    case B_KEY_UP:
        _HandleKey(message);
        break;
    case B_UNMAPPED_KEY_DOWN:
    case B_UNMAPPED_KEY_UP:
    case B_MODIFIERS_CHANGED:
        BLooper::DispatchMessage(message, fFocus != nullptr ? fFocus : handler);
        break;
    case B_WINDOW_ACTIVATED: {
        bool active = false;
        if (message->FindBool("active", &active) == B_OK)
            _Activated(active);
        break;
    }
    case B_WINDOW_MOVED: {
        BPoint where;
        // A position the window already has is not announced again. MoveTo stores the frame before
        // it tells the server, so a report of that same move stops here.
        if (message->FindPoint("where", &where) == B_OK && where != Frame().LeftTop()) {
            {
                std::lock_guard<std::mutex> lock(fFrameLock);
                fFrame.OffsetTo(where);
            }
            FrameMoved(where);
        }
        break;
    }
    case B_WINDOW_RESIZED: {
        float width, height;
        if (message->FindFloat("width", &width) == B_OK &&
            message->FindFloat("height", &height) == B_OK) {
            // The new size keeps the left top corner. The server reported it, so _ApplyFrame is
            // told not to send it back; it also skips the limits that ResizeTo applies.
            BRect frame = Frame();
            frame.right = frame.left + width;
            frame.bottom = frame.top + height;
            _ApplyFrame(frame, false);
        }
        break;
    }
    case B_PULSE:
        // A Pulse may remove views: each is looked up before its call.
        for (BView* view : _Views()) {
            if (_Owns(view) && (view->Flags() & B_PULSE_NEEDED) && !view->IsHidden())
                view->Pulse();
        }
        break;
    default:
        BLooper::DispatchMessage(message, handler);
        break;
    }
    // One flush per message: many drawing calls in a handler are presented together.
    HostFlush();
}

void BWindow::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

bool BWindow::QuitRequested()
{
    return true;
}

void BWindow::Quit()
{
    // Gone from the screen at once, even while the thread winds down.
    server()->ShowWindow(fDisplayId, false);
    // The application is asked by message, so it decides in its own loop. BLooper::Quit comes last
    // because it ends this looper.
    if (fFlags & B_QUIT_ON_WINDOW_CLOSE) {
        if (be_app != nullptr)
            be_app->PostMessage(B_QUIT_REQUESTED);
    }
    BLooper::Quit();
}

void BWindow::WindowActivated(bool) {}
void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}

// fShowLevel counts the hides still in force, and the window shows at 0. After two calls of Hide
// the first Show takes it from 2 to 1 and changes nothing on screen; the second reaches 0.
void BWindow::Show()
{
    if (--fShowLevel == 0) {
        // The window appears once its first frame is drawn (see _Update).
        fShowPending = true;
        _InvalidateAll();
        BPrivate::accessible_notify(this, nullptr, BPrivate::AccessibleChange::WindowShown);
    }
    // The first Show starts the thread even when a Hide came before it: a
    // window may run hidden.
    if (Thread() < 0) {
        // Done before Run, so the frame is already fitted when the window's thread starts.
        _KeepWithinWorkArea();
        server()->WindowLooping(fDisplayId);
        Run();
    }
}

void BWindow::_KeepWithinWorkArea()
{
    // A stored frame from another screen, or one that a finer display
    // made larger than the screen, would leave part of the window (its
    // buttons) where nobody can reach it. Menus, tray icons and the
    // desktop's windows are placed by their owners.
    if (fFeel == B_POPUP_MENU_WINDOW_FEEL || fFeel == B_TRAY_ICON_WINDOW_FEEL ||
        fFeel == B_DESKTOP_WINDOW_FEEL)
        return;
    BRect frame = Frame();
    bool fixedWidth = (fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0;
    bool fixedHeight = (fFlags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0;
    // A fixed dimension passes its present size as the minimum, which leaves the fitting no room
    // to shrink it. The others may shrink down to their limit.
    BRect fitted =
        frame_within(frame, BScreen(this).WorkArea(), fixedWidth ? frame.Width() : fMinWidth,
                     fixedHeight ? frame.Height() : fMinHeight);
    if (fitted == frame)
        return;
    MoveTo(fitted.LeftTop());
    if (fitted.Width() != frame.Width() || fitted.Height() != frame.Height())
        ResizeTo(fitted.Width(), fitted.Height());
}

// Only the step from 0 to 1 hides the window; further calls just deepen the count. Clearing
// fShowPending keeps an update already queued from bringing the window up.
void BWindow::Hide()
{
    if (fShowLevel++ != 0)
        return;
    fShowPending = false;
    server()->ShowWindow(fDisplayId, false);
    BPrivate::accessible_notify(this, nullptr, BPrivate::AccessibleChange::WindowHidden);
}

// Only activation is forwarded, and only for a window that isn't hidden. Activate(false) has no
// effect.
void BWindow::Activate(bool active)
{
    if (active && !IsHidden())
        server()->ActivateWindow(fDisplayId);
}

void BWindow::AddChild(BView* child, BView* before)
{
    fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
    return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
    return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
    return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
    return fTopView->FindView(name);
}

// The top view is internal to the window, so a point that hits nothing else gives nullptr.
BView* BWindow::FindView(BPoint point) const
{
    BView* view = fTopView->_ViewAt(point);
    return view != fTopView ? view : nullptr;
}

// Returns a copy made under the lock, so a reader never sees a half-changed frame. Must not be
// called with fFrameLock held: the mutex is not recursive.
BRect BWindow::Frame() const
{
    std::lock_guard<std::mutex> lock(fFrameLock);
    return fFrame;
}

BRect BWindow::Bounds() const
{
    return Frame().OffsetToCopy(0, 0);
}

void BWindow::MoveBy(float dx, float dy)
{
    MoveTo(Frame().LeftTop() + BPoint(dx, dy));
}

void BWindow::MoveTo(BPoint where)
{
    BRect frame = Frame();
    if (frame.LeftTop() == where)
        return;
    frame.OffsetTo(where);
    {
        // The lock covers just the assignment. FrameMoved is a hook that may well call Frame(),
        // which would deadlock if the lock were still held.
        std::lock_guard<std::mutex> lock(fFrameLock);
        fFrame = frame;
    }
    server()->MoveResizeWindow(fDisplayId, unit_frame(frame));
    FrameMoved(where);
}

void BWindow::ResizeBy(float dx, float dy)
{
    BRect frame = Frame();
    ResizeTo(frame.Width() + dx, frame.Height() + dy);
}

// Clamps first, which needs each minimum to be no larger than its maximum; SetSizeLimits keeps it
// so. Width is right minus left, so a width of 99 covers 100 units.
void BWindow::ResizeTo(float width, float height)
{
    width = std::clamp(width, fMinWidth, fMaxWidth);
    height = std::clamp(height, fMinHeight, fMaxHeight);
    BRect frame = Frame();
    frame.right = frame.left + width;
    frame.bottom = frame.top + height;
    _ApplyFrame(frame, true);
}

// The common path for sizes set by the program and sizes reported by the server. An unchanged
// frame returns early, so a report of a size already applied causes no second hook call and no
// redraw.
void BWindow::_ApplyFrame(BRect frame, bool tellServer)
{
    BRect old = Frame();
    if (frame == old)
        return;
    display::IntRect units = unit_frame(frame);
    {
        std::lock_guard<std::mutex> lock(fFrameLock);
        fFrame = frame;
    }
    // For a window of fixed size the limits in the spec are its present size, so they are sent
    // before the new frame; otherwise the server would still hold the old size as the limit.
    if (tellServer) {
        if (fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE))
            _UpdateSpec(); // the fixed size follows the frame
        server()->MoveResizeWindow(fDisplayId, units);
    }
    if (frame.LeftTop() != old.LeftTop())
        FrameMoved(frame.LeftTop());
    if (frame.Width() != old.Width() || frame.Height() != old.Height()) {
        // The steps build on each other: new pixels, then Changed() to make cached clipping stale,
        // then the top view's frame, then the hook, which sees the new layout. All is drawn again
        // last, since the buffer has a new size.
        _ResizePixels(units);
        Changed();
        fTopView->_SetFrame(Bounds());
        FrameResized(frame.Width(), frame.Height());
        _InvalidateAll();
    }
}

// Each edge is capped at kMaxSurfaceEdge. Past that the frame may be larger than the buffer, and
// views are clipped to the buffer's bounds.
void BWindow::_ResizePixels(const display::IntRect& units)
{
    display::IntRect pixels = HostScale().FrameToPixels(units);
    fPixels.Resize(std::min(pixels.Width(), display::kMaxSurfaceEdge),
                   std::min(pixels.Height(), display::kMaxSurfaceEdge));
}

void BWindow::CenterOnScreen()
{
    BRect screen = BScreen(this).Frame();
    BRect frame = Frame();
    // Rounded down to keep whole units: a screen of width 1023 and a window of width 400 leave
    // 311.5 on each side, so the window starts at 311.
    MoveTo(BPoint(std::floor(screen.left + (screen.Width() - frame.Width()) / 2),
                  std::floor(screen.top + (screen.Height() - frame.Height()) / 2)));
}

// Minimums are set first because the maximums are raised to them: a minimum of 200 with a maximum
// of 100 gives 200 for both, and a negative minimum becomes 0. The server gets the new limits
// before the window is resized to fit them.
void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    fMinWidth = std::max(0.0f, minWidth);
    fMaxWidth = std::max(fMinWidth, maxWidth);
    fMinHeight = std::max(0.0f, minHeight);
    fMaxHeight = std::max(fMinHeight, maxHeight);
    _UpdateSpec();
    BRect frame = Frame();
    float width = std::clamp(frame.Width(), fMinWidth, fMaxWidth);
    float height = std::clamp(frame.Height(), fMinHeight, fMaxHeight);
    if (width != frame.Width() || height != frame.Height())
        ResizeTo(width, height);
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
                            float* maxHeight) const
{
    if (minWidth != nullptr)
        *minWidth = fMinWidth;
    if (maxWidth != nullptr)
        *maxWidth = fMaxWidth;
    if (minHeight != nullptr)
        *minHeight = fMinHeight;
    if (maxHeight != nullptr)
        *maxHeight = fMaxHeight;
}

// Window and screen share the same units, so converting is only a shift: with the frame at (100,
// 50), point (10, 10) becomes (110, 60). ConvertFromScreen is the reverse.
void BWindow::ConvertToScreen(BPoint* point) const
{
    *point += Frame().LeftTop();
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
    ConvertToScreen(&point);
    return point;
}

void BWindow::ConvertFromScreen(BPoint* point) const
{
    *point -= Frame().LeftTop();
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
    ConvertFromScreen(&point);
    return point;
}

void BWindow::ConvertToScreen(BRect* rect) const
{
    rect->OffsetBy(Frame().LeftTop());
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
    ConvertToScreen(&rect);
    return rect;
}

void BWindow::ConvertFromScreen(BRect* rect) const
{
    rect->OffsetBy(-Frame().LeftTop());
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
    ConvertFromScreen(&rect);
    return rect;
}

// The lock ends before _UpdateSpec, because _Spec takes it again to read the title. Accessible
// clients are told only when no accessible name is set, since such a name stands in for the title.
void BWindow::SetTitle(const char* title)
{
    {
        std::lock_guard<std::mutex> lock(fFrameLock);
        fTitle = title != nullptr ? title : "";
    }
    SetName(title);
    _UpdateSpec();
    if (fAccessibleName.empty())
        BPrivate::accessible_notify(this, nullptr, BPrivate::AccessibleChange::Name);
}

void BWindow::SetAccessibleName(const char* name)
{
    // Null counts as empty, so passing it clears the name. Setting the same name again sends no
    // notice.
    std::string wanted = name != nullptr ? name : "";
    if (wanted == fAccessibleName)
        return;
    fAccessibleName = std::move(wanted);
    BPrivate::accessible_notify(this, nullptr, BPrivate::AccessibleChange::Name);
}

void BWindow::SetAccessibleDescription(const char* description)
{
    std::string wanted = description != nullptr ? description : "";
    if (wanted == fAccessibleDescription)
        return;
    fAccessibleDescription = std::move(wanted);
    BPrivate::accessible_notify(this, nullptr, BPrivate::AccessibleChange::Description);
}

// The pointer belongs to fTitle and holds until the title is next set. The lock covers only the
// call itself, so copy the text to keep it.
const char* BWindow::Title() const
{
    std::lock_guard<std::mutex> lock(fFrameLock);
    return fTitle.c_str();
}

status_t BWindow::SetLook(window_look look)
{
    fLook = look;
    _UpdateSpec();
    return B_OK;
}

status_t BWindow::SetFeel(window_feel feel)
{
    fFeel = feel;
    _UpdateSpec();
    return B_OK;
}

// Replaces all the flags at once; to change one, start from the present set.
status_t BWindow::SetFlags(uint32 flags)
{
    fFlags = flags;
    _UpdateSpec();
    return B_OK;
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
    AddShortcut(key, modifiers, message, nullptr);
}

// Takes ownership of the message, which is deleted with its shortcut. B_COMMAND_KEY is always
// added. Removing first leaves one entry per combination, so adding the same key again replaces
// the earlier message and target.
void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
    if (message == nullptr)
        return;
    // Letters are stored in lower case, so 'S' and 's' name the same shortcut. The bound keeps
    // tolower to ASCII, as it is undefined for values outside its range. RemoveShortcut and
    // HasShortcut must treat the key alike or they would miss the entry.
    key = (key < 0x80) ? uint32(tolower(int(key))) : key;
    RemoveShortcut(key, modifiers);
    fShortcuts.push_back(
        Shortcut{key, modifiers | B_COMMAND_KEY, std::unique_ptr<BMessage>(message), target});
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
    key = (key < 0x80) ? uint32(tolower(int(key))) : key;
    modifiers |= B_COMMAND_KEY;
    fShortcuts.erase(
        std::remove_if(fShortcuts.begin(), fShortcuts.end(),
                       [&](const Shortcut& s) { return s.key == key && s.modifiers == modifiers; }),
        fShortcuts.end());
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) const
{
    key = (key < 0x80) ? uint32(tolower(int(key))) : key;
    modifiers |= B_COMMAND_KEY;
    return std::any_of(fShortcuts.begin(), fShortcuts.end(),
                       [&](const Shortcut& s) { return s.key == key && s.modifiers == modifiers; });
}

// The new button is stored before either is invalidated, so both are drawn with the final state.
// The window doesn't own the button; HostViewRemoved forgets it when it leaves.
void BWindow::SetDefaultButton(BView* button)
{
    if (button == fDefaultButton)
        return;
    BView* old = fDefaultButton;
    fDefaultButton = button;
    if (old != nullptr)
        old->Invalidate();
    if (button != nullptr)
        button->Invalidate();
}

void BWindow::SetPulseRate(bigtime_t rate)
{
    // Zero or a negative rate turns pulses off. The old timer must be dropped here, because
    // _CheckPulse leaves a running one alone and it would keep its former rate.
    fPulseRate = rate > 0 ? rate : 0;
    fPulseRunner.reset();
    _CheckPulse();
}

void BWindow::_CheckPulse()
{
    // The timer runs only while some view wants pulses: an idle window
    // wakes nobody.
    bool wanted = false;
    for (BView* view : _Views())
        wanted = wanted || (view->Flags() & B_PULSE_NEEDED) != 0;
    if (wanted && fPulseRate > 0 && fPulseRunner == nullptr)
        fPulseRunner =
            std::make_unique<BMessageRunner>(BMessenger(this), BMessage(B_PULSE), fPulseRate);
    else if (!wanted)
        fPulseRunner.reset();
}

// Walks the tree with a stack and lists each parent before its children. Children are pushed last
// to first, so for A and B, A is popped first and its descendants come before B. The list is a
// snapshot: code that may remove views while using it has to check _Owns first.
std::vector<BView*> BWindow::_Views() const
{
    std::vector<BView*> views;
    std::vector<BView*> pending{fTopView};
    while (!pending.empty()) {
        BView* view = pending.back();
        pending.pop_back();
        views.push_back(view);
        for (int32 i = view->CountChildren() - 1; i >= 0; i--)
            pending.push_back(view->ChildAt(i));
    }
    return views;
}

bool BWindow::_Owns(BView* view) const
{
    // Compares pointers only: safe for a view deleted meanwhile.
    return IndexOf(view) >= 0;
}

void BWindow::_InvalidateAll()
{
    fTopView->Invalidate();
}

void BWindow::_Update()
{
    // The flag and the pending area are cleared before drawing. A view that invalidates itself
    // within Draw then queues a fresh update; clearing afterwards would lose it.
    fUpdateQueued = false;
    display::Region area = fPendingUpdate;
    fPendingUpdate.MakeEmpty();
    if (!area.IsEmpty()) {
        fTopView->_DrawTree(area);
        // Drawing inside an update isn't reported by the views, so the whole area is marked here
        // for the flush.
        fDrawn.Include(area);
    }
    HostFlush();
    // Comes after the flush, so the window appears with its content already presented. A Hide in
    // the meantime has cleared the flag.
    if (fShowPending && !IsHidden()) {
        fShowPending = false;
        server()->ShowWindow(fDisplayId, true);
    }
}

// Draws now instead of waiting for the message. The one already posted still arrives, but with
// nothing new pending it has nothing to draw.
void BWindow::UpdateIfNeeded()
{
    if (fUpdateQueued || !fPendingUpdate.IsEmpty())
        _Update();
}

void BWindow::Flush()
{
    HostFlush();
}

void BWindow::Sync()
{
    HostFlush();
    server()->Sync(1000000);
}

BPoint BWindow::HostScreenOrigin()
{
    return Frame().LeftTop();
}

void BWindow::HostDrew(const display::IntRect& area)
{
    fDrawn.Include(area);
    // Past 32 rectangles the region becomes its bounding box, trading some extra pixels for a
    // short list.
    if (fDrawn.Rects().size() > 32)
        fDrawn.Set(fDrawn.Bounds());
}

void BWindow::HostInvalidate(const display::Region& area)
{
    fPendingUpdate.Include(area);
    if (fPendingUpdate.Rects().size() > 32)
        fPendingUpdate.Set(fPendingUpdate.Bounds());
    // Many invalidations share one message: the flag stays set until _Update takes the gathered
    // area.
    if (!fUpdateQueued) {
        fUpdateQueued = true;
        PostMessage(kMsgUpdate);
    }
}

// Presents the changed pixels and forgets them, so a second flush with no drawing between costs
// nothing.
void BWindow::HostFlush()
{
    if (fDrawn.IsEmpty())
        return;
    server()->Present(fDisplayId, fPixels.Buffer(), fDrawn);
    fDrawn.MakeEmpty();
}

// These are plain pointers to views the window doesn't own, and each must be dropped before the
// view may be deleted. A new member that remembers a view needs the same treatment here.
void BWindow::HostViewRemoved(BView* view)
{
    if (fFocus == view)
        fFocus = nullptr;
    if (fMouseView == view)
        fMouseView = nullptr;
    if (fLastMouseView == view)
        fLastMouseView = nullptr;
    if (fDefaultButton == view)
        fDefaultButton = nullptr;
}
