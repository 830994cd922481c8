// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 backend (Xlib, MIT-SHM when the server offers it). Private to the
// display server: include only from X11*.cpp, since Xlib defines macros
// (None, Bool, Status ...) that clash with other code.
//
// Everything here runs on the display server's thread, the only thread
// that touches the Display.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <map>

#include "server/Backend.h"

namespace display
{

// Pixels go out through an image of at most this many bytes: a band of whole
// rows (all of a small window), filled from the surface and sent one after
// the other. A full-size image would keep a third copy of every large
// window beside the window's buffer and the server's surface.
constexpr size_t kBandBytes = size_t{64} * 1024;

struct X11Window final : BackendWindow {
    Window xid = 0;
    XImage* image = nullptr; // one band of the surface (kBandBytes)
    XShmSegmentInfo shm{};
    bool usesShm = false;
    // Puts of the shared image the X server has not finished reading.
    int32 pendingCompletions = 0;
    // Damage that waits for the shared image to be free again.
    Region deferred;
    Region exposed;
    bool viewable = false;
    bool wantFocus = false;
    IntRect knownFrame;
    // A window with a visual of its own (a tray's 32-bit one) has its own
    // colormap and GC; 0 means the screen's default.
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    GC gc = nullptr;
    bool argb = false;   // pixels go out with premultiplied alpha
    bool docked = false; // embedded into the tray (not a stand-in)
    // The size the tray icon was made at, which its stand-in has (a tray
    // gives its icons sizes of its own).
    int32 ownWidth = 0;
    int32 ownHeight = 0;
};

// Errors of the requests between the two calls are recorded, not
// reported; the second call waits for them and returns the last error code
// (0 for none).
void x11_trap_errors();
int x11_untrap_errors(Display* display);

class X11Backend final : public Backend
{
public:
    status_t Open(EventSink* sink) override;
    void Close() override;
    IntRect ScreenFrame() override;
    // Where a decorated window's content may go: _NET_WORKAREA of the
    // current desktop, less the frame the window manager puts around our
    // windows (_NET_FRAME_EXTENTS, the largest of those shown), so that the
    // title bar is on the screen too.
    IntRect WorkArea() override;
    Scale DisplayScale() override { return fScale; }
    void WaitForEvents(int wakeFd, EventSink* sink) override;

    void CreateWindow(ServerWindow* window) override;
    void DestroyWindow(ServerWindow* window) override;
    void ShowWindow(ServerWindow* window, bool show) override;
    void ActivateWindow(ServerWindow* window) override;
    void UpdateWindow(ServerWindow* window) override;
    void MoveResizeWindow(ServerWindow* window) override;
    void Present(ServerWindow* window, const Region& damage) override;
    status_t Inject(const InputEvent&) override { return B_UNSUPPORTED; }
    status_t TrayBackground(ServerWindow* window, rgb_color* color) override;
    void SetApplicationIcon(const std::vector<uint32>& icon) override;

private:
    enum AtomIndex {
        kWmProtocols,
        kWmDeleteWindow,
        kNetWmName,
        kUtf8String,
        kMotifWmHints,
        kNetWmWindowType,
        kNetWmWindowTypeNormal,
        kNetWmWindowTypeDialog,
        kNetWmWindowTypeUtility,
        kNetWmWindowTypePopupMenu,
        kNetWmWindowTypeTooltip,
        kNetWmState,
        kNetWmStateModal,
        kNetWmStateBelow,
        kNetWmStateSkipTaskbar,
        kNetWmStateSkipPager,
        kNetWmIcon,
        kNetActiveWindow,
        kNetSupportingWmCheck,
        kNetWmPid,
        kNetWorkArea,
        kNetCurrentDesktop,
        kNetFrameExtents,
        kNetSystemTrayOpcode,
        kNetSystemTrayVisual,
        kXembedInfo,
        kManager,
        kXdndAware,
        kXdndEnter,
        kXdndPosition,
        kXdndStatus,
        kXdndLeave,
        kXdndDrop,
        kXdndFinished,
        kXdndSelection,
        kXdndTypeList,
        kXdndActionCopy,
        kApplicationXColor,
        kNimboloDrop,
        kAtomCount
    };

    static X11Window* _Data(ServerWindow* window)
    {
        return static_cast<X11Window*>(window->backend.get());
    }
    ServerWindow* _WindowFor(Window xid);
    // One method per kind of X event; _HandleEvent dispatches.
    void _HandleEvent(XEvent& event);
    void _OnShmCompletion(XShmCompletionEvent& event);
    void _OnExpose(XExposeEvent& event);
    void _OnMap(XMapEvent& event);
    void _OnUnmap(XUnmapEvent& event);
    void _OnConfigure(XConfigureEvent& event);
    void _OnDestroy(XDestroyWindowEvent& event);
    void _OnFocus(XFocusChangeEvent& event);
    void _OnClientMessage(XClientMessageEvent& event);
    void _OnPointerMoved(XEvent& event);
    void _OnPointerLeft(XCrossingEvent& event);
    // An input event of `type` for `window` (none: 0), stamped now.
    InputEvent _NewEvent(InputType type, const ServerWindow* window) const;
    // The pointer's root position, buttons and modifiers from an X state.
    void _SetPointer(InputEvent* event, int rootX, int rootY, unsigned int state);
    void _HandleKey(XKeyEvent& event, bool down);
    void _HandleButton(XButtonEvent& event, bool down);
    uint32 _Modifiers(unsigned int state);
    void _TrackModifierKey(KeySym sym, bool down);

    bool _EnsureImage(ServerWindow* window, X11Window* data);
    // Whether MIT-SHM can be used, asked of the X server once.
    bool _ShmAvailable();
    void _DestroyImage(X11Window* data);
    // The image holds a band of rows starting at `bandTop` of the surface.
    void _Convert(const PixelBuffer& from, XImage* image, const IntRect& rect, int32 bandTop,
                  bool argb);
    void _Put(X11Window* data, const Region& area, int32 bandTop);
    void _SetSizeHints(ServerWindow* window, X11Window* data);
    // 32-bit values of a property of `xid` (at most `count`).
    std::vector<long> _Cardinals(Window xid, Atom property, long count);
    // _NET_WORKAREA of the current desktop within the screen; the screen
    // without one.
    IntRect _DesktopArea();
    void _Focus(ServerWindow* window, X11Window* data);
    bool _HasWindowManager();
    void _UpdateGrab();

    // The system tray (X11Tray.cpp): tray icon windows dock into the tray
    // that owns the _NET_SYSTEM_TRAY_S<screen> selection, or show as a
    // stand-in while there is none.
    void _CreateTrayWindow(ServerWindow* window);
    void _BuildTrayWindow(ServerWindow* window, X11Window* data);
    void _ShowTrayWindow(ServerWindow* window, X11Window* data, bool show);
    void _SendDock(X11Window* data);
    void _FindTray();
    void _DockTrayWindows();
    void _TrayLost();
    bool _HandleTrayEvent(XEvent& event);
    // A docked icon moves with the tray without being told; its origin is
    // brought up to date before input or a drop at a screen point.
    void _NoteTrayOrigin(ServerWindow* window, int rootX, int rootY);
    void _SetXdndAware(Window xid);
    // The program's class hint, process id and icon, by which window
    // managers, taskbars and trays tell its windows apart.
    void _SetIdentity(Window xid);
    void _SetIcon(Window xid);

    // Drops (X11Drop.cpp): colours offered as application/x-color.
    bool _HandleDropEvent(XEvent& event);
    void _FinishDrop(bool accepted);

    EventSink* fSink = nullptr;
    Display* fDisplay = nullptr;
    int fScreen = 0;
    Scale fScale;
    Window fRoot = 0;
    Visual* fVisual = nullptr;
    int fDepth = 0;
    GC fGC = nullptr;
    Atom fAtoms[kAtomCount] = {};
    // _NET_WM_ICON as Xlib takes 32-bit properties: one long per value.
    std::vector<unsigned long> fIcon;

    // The visual's pixel format.
    bool fDirectCopy = false; // 32 bits, B G R X in memory: rows copy as they are
    int fBitsPerPixel = 32;
    unsigned long fMasks[3] = {}; // red, green, blue
    int fShifts[3] = {};
    int fBits[3] = {};

    bool fShmQueried = false;
    bool fAutoRepeatSet = false;
    // The X server went away: Xlib then does nothing more on the display,
    // and the connection is no longer waited on.
    bool fLost = false;
    static void _OnConnectionLost(Display* display, void* self);
    bool fShmAvailable = false;
    int fShmCompletion = -1;

    std::map<Window, ServerWindow*> fWindows;
    uint32 fSideModifiers = 0; // the B_LEFT_/B_RIGHT_ bits, from key events
    bool fGrabbed = false;

    Atom fTraySelection = 0;
    Window fTrayOwner = 0;

    // The drag that is over one of our windows now.
    struct Drop {
        Window source = 0;
        Window target = 0;
        bool acceptable = false;
        int32 x = 0; // the pointer, screen coordinates
        int32 y = 0;
    } fDrop;
};

} // namespace display
