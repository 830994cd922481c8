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

struct X11Window final : BackendWindow {
    Window xid = 0;
    XImage* image = nullptr;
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
};

class X11Backend final : public Backend
{
public:
    status_t Open(EventSink* sink) override;
    void Close() override;
    IntRect ScreenFrame() override;
    void WaitForEvents(int wakeFd, EventSink* sink) override;

    void CreateWindow(ServerWindow* window) override;
    void DestroyWindow(ServerWindow* window) override;
    void ShowWindow(ServerWindow* window, bool show) override;
    void ActivateWindow(ServerWindow* window) override;
    void UpdateWindow(ServerWindow* window) override;
    void MoveResizeWindow(ServerWindow* window) override;
    void Present(ServerWindow* window, const Region& damage) override;
    status_t Inject(const InputEvent&) override { return B_UNSUPPORTED; }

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
        kNetWmState,
        kNetWmStateModal,
        kNetActiveWindow,
        kNetSupportingWmCheck,
        kNetWmPid,
        kAtomCount
    };

    static X11Window* _Data(ServerWindow* window)
    {
        return static_cast<X11Window*>(window->backend.get());
    }
    ServerWindow* _WindowFor(Window xid);
    void _HandleEvent(XEvent& event);
    void _HandleKey(XKeyEvent& event, bool down);
    void _HandleButton(XButtonEvent& event, bool down);
    uint32 _Modifiers(unsigned int state);
    void _TrackModifierKey(KeySym sym, bool down);

    bool _EnsureImage(ServerWindow* window, X11Window* data);
    void _DestroyImage(X11Window* data);
    void _Convert(const PixelBuffer& from, XImage* image, const IntRect& rect);
    void _Put(ServerWindow* window, X11Window* data, const Region& area);
    void _SetSizeHints(ServerWindow* window, X11Window* data);
    void _Focus(ServerWindow* window, X11Window* data);
    bool _HasWindowManager();
    void _UpdateGrab();

    EventSink* fSink = nullptr;
    Display* fDisplay = nullptr;
    int fScreen = 0;
    Window fRoot = 0;
    Visual* fVisual = nullptr;
    int fDepth = 0;
    GC fGC = nullptr;
    Atom fAtoms[kAtomCount] = {};

    // The visual's pixel format.
    bool fDirectCopy = false; // 32 bits, B G R X in memory: rows copy as they are
    int fBitsPerPixel = 32;
    unsigned long fMasks[3] = {}; // red, green, blue
    int fShifts[3] = {};
    int fBits[3] = {};

    bool fShmAvailable = false;
    int fShmCompletion = -1;

    std::map<Window, ServerWindow*> fWindows;
    uint32 fSideModifiers = 0; // the B_LEFT_/B_RIGHT_ bits, from key events
    bool fGrabbed = false;
};

} // namespace display
