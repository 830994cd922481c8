// SPDX-License-Identifier: GPL-3.0-or-later
// A window: a looper with its own thread (started by the first Show) and a
// tree of views drawn into the window's pixels, which the display server
// shows. The frame is the content area in screen coordinates, in units:
// the window's pixels are the display's scale times as many (see
// server/Scale.h), and its views, their drawing, fonts and input are in
// units as well.
//
// Lifecycle: the thread that creates a window holds its lock until the
// first Show() starts the window's thread. Quit() ends the window and
// deletes it (see BLooper); closing it with the close box posts
// B_QUIT_REQUESTED, which asks QuitRequested() first. Windows register with
// the application, which asks them when it is asked to quit.
//
// Threads: the window's methods belong to its thread or to a thread that
// holds its lock, except Frame() and Title(), which any thread may read.
//
// The keyboard: Command (the Alt key) shortcuts are looked up first; the
// built-in Command-Q asks the application to quit and Command-W closes the
// window. Tab and Shift-Tab move the focus among B_NAVIGABLE views; Enter
// goes to the default button when there is one; B_CLOSE_ON_ESCAPE windows
// close on Escape. Other keys go to the focus view (without one, to the
// window's MessageReceived).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Looper.h"
#include "interface/Rect.h"
#include "interface/ViewHost.h"

class BMessage;
class BMessageRunner;
class BView;

namespace display
{
struct WindowSpec;
}

enum window_type : uint32 {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

enum window_look : uint32 {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel : uint32 {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_SUBSET_WINDOW_FEEL = 2,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_SUBSET_WINDOW_FEEL = 5,
    B_FLOATING_APP_WINDOW_FEEL = 4,
    B_FLOATING_ALL_WINDOW_FEEL = 6,
    // A pop-up menu: no frame, above all other windows, never takes the
    // focus; while it is shown it receives all mouse and keyboard input.
    // Clicks outside it reach its DispatchMessage with "where" outside its
    // bounds (its views get only what falls on them).
    B_POPUP_MENU_WINDOW_FEEL = 1025,
    // An icon in the desktop's system tray (the Deskbar's window): docked
    // there, or a small frameless window while no tray runs.
    B_TRAY_ICON_WINDOW_FEEL = 1026,
    // A tooltip: no frame, above all other windows, not placed by the
    // window manager, never takes the focus.
    B_TOOL_TIP_WINDOW_FEEL = 1027,
    // Part of the desktop, such as a replicant shelf: below the normal
    // windows, on no taskbar or pager.
    B_DESKTOP_WINDOW_FEEL = 1024,
};

enum : uint32 {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_NOT_MINIMIZABLE = 0x00004000,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_AVOID_FRONT = 0x00000080,
    B_AVOID_FOCUS = 0x00002000,
    B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
    B_OUTLINE_RESIZE = 0x00001000,
    B_NO_WORKSPACE_ACTIVATION = 0x00000100,
    B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000,
    B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
    B_CLOSE_ON_ESCAPE = 0x00800000,
};

constexpr uint32 B_CURRENT_WORKSPACE = 0;
constexpr uint32 B_ALL_WORKSPACES = 0xffffffff;

class BWindow : public BLooper, private BPrivate::ViewHost
{
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void Quit() override;

    // Hooks.
    virtual void WindowActivated(bool active);
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);

    // Show and Hide nest: the window shows when Show has been called once
    // more than Hide. The first Show starts the window's thread.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const { return fShowLevel > 0; }
    void Activate(bool active = true);
    bool IsActive() const { return fActive; }

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* FindView(BPoint point) const; // the deepest view at a window point
    BView* CurrentFocus() const { return fFocus; }

    BRect Frame() const;
    BRect Bounds() const;
    void MoveBy(float dx, float dy);
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void ResizeBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void CenterOnScreen();
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;

    void SetTitle(const char* title);
    const char* Title() const;
    window_look Look() const { return fLook; }
    status_t SetLook(window_look look);
    window_feel Feel() const { return fFeel; }
    status_t SetFeel(window_feel feel);
    uint32 Flags() const { return fFlags; }
    status_t SetFlags(uint32 flags);

    // Command + key (a lower-case character) with the extra modifiers
    // posts a copy of the message to the target (the window by default).
    // The window owns the message.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers) const;

    // The button (a BButton) that Enter invokes; nullptr for none.
    void SetDefaultButton(BView* button);
    BView* DefaultButton() const { return fDefaultButton; }

    // Views with B_PULSE_NEEDED get Pulse at this interval (0 stops it).
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return fPulseRate; }

    // Draws a pending update now (on the window's thread).
    void UpdateIfNeeded();
    // Shows what has been drawn, now.
    void Flush();
    void Sync();

    // What assistive technology calls the window (empty: its title) and
    // says of it; the new name is announced.
    void SetAccessibleName(const char* name);
    const std::string& AccessibleName() const { return fAccessibleName; }
    void SetAccessibleDescription(const char* description);
    const std::string& AccessibleDescription() const { return fAccessibleDescription; }

    // The display server's id of the window (for tests and tools).
    int32 DisplayId() const { return fDisplayId; }

private:
    friend class BView;

    void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags);
    display::WindowSpec _Spec() const;
    void _UpdateSpec();
    void _ApplyFrame(BRect frame, bool tellServer);
    // Moves (and shrinks) the window into the screen's work area.
    void _KeepWithinWorkArea();
    // Gives the pixels the size of a frame of whole units at the scale.
    void _ResizePixels(const display::IntRect& units);
    void _InvalidateAll();
    void _Update();
    void _HandleMouse(BMessage* message);
    void _DeliverMouse(BView* view, BMessage* message, BPoint where, uint32 transit);
    void _HandleKey(BMessage* message);
    bool _HandleShortcut(uint32 rawChar, uint32 modifiers);
    void _Navigate(bool forward);
    void _Activated(bool active);
    void _CheckPulse();
    // Every view of the window, in keyboard order (pre-order).
    std::vector<BView*> _Views() const;
    bool _Owns(BView* view) const;
    void _SetFocus(BView* view);

    // ViewHost
    const display::PixelBuffer& HostPixels() override { return fPixels.Buffer(); }
    BWindow* HostWindow() override { return this; }
    BPoint HostScreenOrigin() override;
    void HostDrew(const display::IntRect& area) override;
    void HostInvalidate(const display::Region& area) override;
    void HostFlush() override;
    void HostViewRemoved(BView* view) override;

    struct Shortcut {
        uint32 key;
        uint32 modifiers;
        std::unique_ptr<BMessage> message;
        BHandler* target;
    };

    mutable std::mutex fFrameLock; // Frame() and Title() may be read from any thread
    BRect fFrame;
    std::string fTitle;
    std::string fAccessibleName;
    std::string fAccessibleDescription;
    window_look fLook = B_TITLED_WINDOW_LOOK;
    window_feel fFeel = B_NORMAL_WINDOW_FEEL;
    uint32 fFlags = 0;
    float fMinWidth = 0;
    float fMaxWidth = 32767;
    float fMinHeight = 0;
    float fMaxHeight = 32767;
    int32 fShowLevel = 1;
    bool fShowPending = false;
    bool fActive = false;
    int32 fDisplayId = 0;

    display::OwnedPixels fPixels;
    BView* fTopView = nullptr;
    BView* fFocus = nullptr;
    BView* fMouseView = nullptr;     // got the press; has the mouse until release
    BView* fLastMouseView = nullptr; // under the pointer at the last move
    BView* fDefaultButton = nullptr;
    std::vector<Shortcut> fShortcuts;

    display::Region fPendingUpdate;
    bool fUpdateQueued = false;
    display::Region fDrawn;

    bigtime_t fPulseRate = 500000;
    std::unique_ptr<BMessageRunner> fPulseRunner;
};
