// SPDX-License-Identifier: GPL-3.0-or-later
// Tray icons: XEmbed docking into the freedesktop system tray.
//
// The tray is the owner of the _NET_SYSTEM_TRAY_S<screen> selection. An
// icon window is created with the visual the tray announces (a 32-bit one
// needs its own colormap and a border pixel), carries _XEMBED_INFO and asks
// to be docked with SYSTEM_TRAY_REQUEST_DOCK; the tray reparents and maps
// it. When the tray goes away (DestroyNotify on its owner window) the icon
// becomes a frameless stand-in on the root; when a tray starts (MANAGER on
// the root) the icon is made again for that tray and docks.
#include <X11/Xatom.h>

#include <cstring>

#include "server/X11Backend.h"

namespace display
{

namespace
{

constexpr long kSystemTrayRequestDock = 0;
constexpr unsigned long kXembedVersion = 0;
constexpr unsigned long kXembedMapped = 1;
constexpr long kXdndVersion = 5;
// Units between a stand-in and the corner of the screen.
constexpr int32 kStandInMargin = 4;

} // namespace

void X11Backend::_SetXdndAware(Window xid)
{
    long version = kXdndVersion;
    XChangeProperty(fDisplay, xid, fAtoms[kXdndAware], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
}

void X11Backend::_FindTray()
{
    // Under a grab, so that the owner cannot vanish between finding it and
    // selecting its DestroyNotify.
    XGrabServer(fDisplay);
    Window owner = XGetSelectionOwner(fDisplay, fTraySelection);
    if (owner != 0)
        XSelectInput(fDisplay, owner, StructureNotifyMask);
    XUngrabServer(fDisplay);
    XFlush(fDisplay);
    fTrayOwner = owner;
}

void X11Backend::_CreateTrayWindow(ServerWindow* window)
{
    auto data = std::make_unique<X11Window>();
    X11Window* raw = data.get();
    raw->ownWidth = window->frame.Width();
    raw->ownHeight = window->frame.Height();
    window->backend = std::move(data);
    _BuildTrayWindow(window, raw);
    UpdateWindow(window);
}

void X11Backend::_BuildTrayWindow(ServerWindow* window, X11Window* data)
{
    if (data->xid != 0) {
        // The old window may be gone with a tray that did not keep it.
        _DestroyImage(data);
        fWindows.erase(data->xid);
        x11_trap_errors();
        XDestroyWindow(fDisplay, data->xid);
        (void)x11_untrap_errors(fDisplay);
        if (data->gc != nullptr)
            XFreeGC(fDisplay, data->gc);
        if (data->colormap != 0)
            XFreeColormap(fDisplay, data->colormap);
        data->xid = 0;
        data->gc = nullptr;
        data->colormap = 0;
    }
    data->visual = nullptr;
    data->depth = 0;
    data->argb = false;
    data->docked = false;
    data->viewable = false;
    data->exposed.MakeEmpty();
    data->deferred.MakeEmpty();

    if (fTrayOwner != 0) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* value = nullptr;
        x11_trap_errors();
        int got = XGetWindowProperty(fDisplay, fTrayOwner, fAtoms[kNetSystemTrayVisual], 0, 1,
                                     False, XA_VISUALID, &type, &format, &items, &after, &value);
        (void)x11_untrap_errors(fDisplay);
        if (got == Success && value != nullptr && items == 1 && format == 32) {
            XVisualInfo wanted;
            memset(&wanted, 0, sizeof(wanted));
            wanted.visualid = VisualID(*reinterpret_cast<unsigned long*>(value));
            wanted.screen = fScreen;
            int count = 0;
            XVisualInfo* found =
                XGetVisualInfo(fDisplay, VisualIDMask | VisualScreenMask, &wanted, &count);
            if (found != nullptr && count > 0 && found[0].depth == 32 &&
                found[0].c_class == TrueColor) {
                data->visual = found[0].visual;
                data->depth = 32;
                data->argb = true;
            }
            if (found != nullptr)
                XFree(found);
        }
        if (value != nullptr)
            XFree(value);
    }

    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof(attributes));
    attributes.bit_gravity = NorthWestGravity;
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                            StructureNotifyMask | KeyPressMask | KeyReleaseMask;
    unsigned long mask = CWBitGravity | CWBorderPixel | CWEventMask;
    if (data->argb) {
        data->colormap = XCreateColormap(fDisplay, fRoot, data->visual, AllocNone);
        attributes.colormap = data->colormap;
        attributes.background_pixel = 0; // transparent until drawn
        mask |= CWColormap | CWBackPixel;
    } else {
        // ParentRelative: the tray's own background shows until drawn.
        attributes.background_pixmap = ParentRelative;
        mask |= CWBackPixmap;
    }
    const IntRect& frame = window->frame;
    data->xid = XCreateWindow(
        fDisplay, fRoot, frame.left, frame.top, unsigned(frame.Width()), unsigned(frame.Height()),
        0, data->argb ? 32 : CopyFromParent, InputOutput,
        data->argb ? data->visual : static_cast<Visual*>(CopyFromParent), mask, &attributes);
    if (data->argb)
        data->gc = XCreateGC(fDisplay, data->xid, 0, nullptr);
    data->knownFrame = frame;

    unsigned long info[2] = {kXembedVersion, kXembedMapped};
    XChangeProperty(fDisplay, data->xid, fAtoms[kXembedInfo], fAtoms[kXembedInfo], 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(info), 2);
    _SetIdentity(data->xid);
    _SetXdndAware(data->xid);
    fWindows[data->xid] = window;
}

status_t X11Backend::TrayBackground(ServerWindow* window, rgb_color* color)
{
    if (!window->spec.trayIcon)
        return B_BAD_VALUE;
    if (fTrayOwner == 0)
        return B_NAME_NOT_FOUND;
    X11Window* data = _Data(window);
    if (!data->docked || !data->viewable)
        return B_BUSY;
    // The tray's own top-level window; its corner shows the tray's
    // background (icons sit further in).
    Window top = data->xid;
    x11_trap_errors();
    for (;;) {
        Window root, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(fDisplay, top, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        if (parent == 0 || parent == fRoot)
            break;
        top = parent;
    }
    XWindowAttributes attributes;
    XImage* image = nullptr;
    if (top != data->xid && XGetWindowAttributes(fDisplay, top, &attributes) != 0 &&
        attributes.map_state == IsViewable && attributes.visual != nullptr)
        image = XGetImage(fDisplay, top, 0, 0, 1, 1, AllPlanes, ZPixmap);
    (void)x11_untrap_errors(fDisplay);
    if (image == nullptr)
        return B_BUSY;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    auto channel = [pixel](unsigned long mask) -> uint8 {
        if (mask == 0)
            return 0;
        unsigned long value = pixel & mask;
        while ((mask & 1) == 0) {
            mask >>= 1;
            value >>= 1;
        }
        return uint8(value * 255 / mask);
    };
    *color = rgb_color{channel(attributes.visual->red_mask), channel(attributes.visual->green_mask),
                       channel(attributes.visual->blue_mask), 255};
    return B_OK;
}

void X11Backend::_SendDock(X11Window* data)
{
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = fTrayOwner;
    event.xclient.message_type = fAtoms[kNetSystemTrayOpcode];
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = kSystemTrayRequestDock;
    event.xclient.data.l[2] = long(data->xid);
    x11_trap_errors();
    XSendEvent(fDisplay, fTrayOwner, False, NoEventMask, &event);
    data->docked = x11_untrap_errors(fDisplay) == 0;
}

void X11Backend::_ShowTrayWindow(ServerWindow* window, X11Window* data, bool show)
{
    if (!show) {
        // Made again, undocked: a tray has no request to give an icon back.
        if (data->docked || data->viewable) {
            _BuildTrayWindow(window, data);
            UpdateWindow(window);
        }
        XFlush(fDisplay);
        return;
    }
    if (fTrayOwner != 0 && !data->docked)
        _SendDock(data);
    if (!data->docked)
        XMapRaised(fDisplay, data->xid); // the stand-in
    XFlush(fDisplay);
}

void X11Backend::_DockTrayWindows()
{
    for (auto& [xid, window] : std::map<Window, ServerWindow*>(fWindows)) {
        if (!window->spec.trayIcon)
            continue;
        X11Window* data = _Data(window);
        // Made again for the new tray's visual.
        _BuildTrayWindow(window, data);
        UpdateWindow(window);
        if (window->visible)
            _ShowTrayWindow(window, data, true);
    }
}

void X11Backend::_TrayLost()
{
    fTrayOwner = 0;
    // The stand-ins wait in the bottom-right corner of the work area, not
    // where the tray held them.
    IntRect area = _DesktopArea();
    for (auto& [xid, window] : fWindows) {
        if (!window->spec.trayIcon)
            continue;
        const X11Window* data = _Data(window);
        int32 margin = window->scale.Edge(kStandInMargin);
        IntRect corner{area.right - margin - data->ownWidth + 1,
                       area.bottom - margin - data->ownHeight + 1, area.right - margin,
                       area.bottom - margin};
        InputEvent moved = _NewEvent(InputType::FrameChanged, window);
        moved.frame = corner;
        fSink->HandleEvent(moved); // the server's frame, which the stand-in is made at
    }
    _DockTrayWindows(); // as stand-ins now
}

bool X11Backend::_HandleTrayEvent(XEvent& x)
{
    if (x.type == ClientMessage && x.xclient.window == fRoot &&
        x.xclient.message_type == fAtoms[kManager] && Atom(x.xclient.data.l[1]) == fTraySelection) {
        _FindTray();
        if (fTrayOwner != 0)
            _DockTrayWindows();
        return true;
    }
    if (x.type == DestroyNotify && fTrayOwner != 0 && x.xdestroywindow.window == fTrayOwner) {
        _TrayLost();
        return true;
    }
    // A docked icon moves with the tray without being told: its frame is
    // brought up to date from the reparenting and from each pointer event,
    // before the event itself is handled.
    Window xid = 0;
    int rootX = 0, rootY = 0;
    if (x.type == ReparentNotify) {
        xid = x.xreparent.window;
        Window child;
        if (_WindowFor(xid) != nullptr)
            XTranslateCoordinates(fDisplay, xid, fRoot, 0, 0, &rootX, &rootY, &child);
    } else if (x.type == ButtonPress || x.type == ButtonRelease) {
        xid = x.xbutton.window;
        rootX = x.xbutton.x_root - x.xbutton.x;
        rootY = x.xbutton.y_root - x.xbutton.y;
    } else if (x.type == MotionNotify) {
        xid = x.xmotion.window;
        rootX = x.xmotion.x_root - x.xmotion.x;
        rootY = x.xmotion.y_root - x.xmotion.y;
    }
    ServerWindow* window = xid != 0 ? _WindowFor(xid) : nullptr;
    if (window == nullptr || !window->spec.trayIcon)
        return x.type == ReparentNotify;
    _NoteTrayOrigin(window, rootX, rootY);
    return x.type == ReparentNotify;
}

void X11Backend::_NoteTrayOrigin(ServerWindow* window, int rootX, int rootY)
{
    X11Window* data = _Data(window);
    if (rootX == data->knownFrame.left && rootY == data->knownFrame.top)
        return;
    data->knownFrame =
        data->knownFrame.OffsetBy(rootX - data->knownFrame.left, rootY - data->knownFrame.top);
    InputEvent event;
    event.type = InputType::FrameChanged;
    event.window = window->id;
    event.when = system_time();
    event.frame = data->knownFrame;
    fSink->HandleEvent(event);
}

} // namespace display
