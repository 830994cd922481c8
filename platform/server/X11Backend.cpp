// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/X11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "kernel/SymbolLookup.h"
#include "server/Utf8.h"

namespace display
{

namespace
{

// The MIT-SHM calls, from libXext opened when the first large window asks
// for shared memory: the applet's own window and the tray icons are drawn
// with plain requests, so most starts never map the library.
struct XShmLibrary {
    decltype(&XShmQueryVersion) QueryVersion = nullptr;
    decltype(&XShmGetEventBase) GetEventBase = nullptr;
    decltype(&XShmCreateImage) CreateImage = nullptr;
    decltype(&XShmAttach) Attach = nullptr;
    decltype(&XShmDetach) Detach = nullptr;
    decltype(&XShmPutImage) PutImage = nullptr;
};

// nullptr when the library cannot be opened; opened once.
const XShmLibrary* xshm()
{
    static const XShmLibrary* loaded =
        open_library<XShmLibrary>("libXext.so.6", [](void* library, XShmLibrary* shm) {
            // Stops at the first missing symbol and reports failure, as a half-filled table would
            // leave null pointers to be called.
            return find_symbol(library, "XShmQueryVersion", &shm->QueryVersion) &&
                   find_symbol(library, "XShmGetEventBase", &shm->GetEventBase) &&
                   find_symbol(library, "XShmCreateImage", &shm->CreateImage) &&
                   find_symbol(library, "XShmAttach", &shm->Attach) &&
                   find_symbol(library, "XShmDetach", &shm->Detach) &&
                   find_symbol(library, "XShmPutImage", &shm->PutImage);
        });
    return loaded;
}

// X errors arrive asynchronously. The default handler ends the process;
// ours records the error while a request is being tried (shared memory can
// fail with BadAccess, seen only after XSync) and otherwise reports it.
// The handler is the process's, for every connection: those of others (a
// test's own) are not ours to judge, and only the display server's thread,
// which owns sDisplay, touches the two below.
std::atomic<Display*> sDisplay{nullptr};
// X errors arrive asynchronously. The default handler ends the process;
// ours records the error while a request is being tried (shared memory can
// fail with BadAccess, seen only after XSync) and otherwise reports it.
bool sTrapping = false;
// The latest error since trapping began; 0 is Xlib's Success. A later error overwrites an earlier
// one.
int sTrappedError = 0;

int handle_x_error(Display* display, XErrorEvent* error)
{
    if (display != sDisplay.load(std::memory_order_relaxed))
        return 0;
    if (sTrapping) {
        sTrappedError = error->error_code;
        return 0;
    }
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof(text));
    fprintf(stderr, "display: X error %s (request %d.%d)\n", text, error->request_code,
            error->minor_code);
    return 0;
}

// The X server went away. Xlib's own handler would print a paragraph;
// one line says it.
int handle_x_io_error(Display*)
{
    fprintf(stderr, "display: the connection to the X server was lost\n");
    return 0;
}

void mask_shape(unsigned long mask, int* shift, int* bits)
{
    *shift = 0;
    *bits = 0;
    // Without this the first loop would never find a set bit and never end.
    if (mask == 0)
        return;
    // Splits a channel mask into its position and width: 0xf800 gives shift 11 and 5 bits,
    // 0xff0000 gives shift 16 and 8 bits.
    while ((mask & 1) == 0) {
        mask >>= 1;
        (*shift)++;
    }
    while ((mask & 1) != 0) {
        mask >>= 1;
        (*bits)++;
    }
}

// Motif window manager hints: which frame parts and functions to offer.
struct MotifHints {
    // The fields are longs because Xlib takes 32-bit property data as an array of longs, even
    // where a long has 64 bits.
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};

// These two go into `flags` and say which of the other fields are filled in.
constexpr unsigned long kMwmHintsFunctions = 1;
constexpr unsigned long kMwmHintsDecorations = 2;
constexpr unsigned long kMwmFuncResize = 2;
constexpr unsigned long kMwmFuncMove = 4;
constexpr unsigned long kMwmFuncMinimize = 8;
constexpr unsigned long kMwmFuncMaximize = 16;
constexpr unsigned long kMwmFuncClose = 32;
constexpr unsigned long kMwmDecorBorder = 2;
constexpr unsigned long kMwmDecorResizeH = 4;
constexpr unsigned long kMwmDecorTitle = 8;
constexpr unsigned long kMwmDecorMenu = 16;
constexpr unsigned long kMwmDecorMinimize = 32;
constexpr unsigned long kMwmDecorMaximize = 64;

// The title as ICCCM's WM_NAME wants it: STRING is Latin-1, so a title
// that Latin-1 holds ("Nimbolo – Einstellungen" does not, "Préférences"
// does) goes as STRING in Latin-1 bytes, any other as COMPOUND_TEXT, or as
// UTF8_STRING where Xlib cannot convert it. _NET_WM_NAME carries the UTF-8
// for the window managers that read it.
void set_wm_name(Display* display, Window xid, const std::string& title, Atom utf8String)
{
    std::string latin1;
    bool fits = true;
    for (const char* p = title.data(); p < title.data() + title.size() && fits;) {
        uint32 code = next_code_point(&p, title.data() + title.size());
        fits = code <= 0xff;
        latin1 += char(code);
    }
    XTextProperty property;
    if (fits) {
        property.value = reinterpret_cast<unsigned char*>(latin1.data());
        property.encoding = XA_STRING;
        property.format = 8;
        property.nitems = latin1.size();
        XSetWMName(display, xid, &property);
        return;
    }
    char* list[] = {const_cast<char*>(title.c_str())};
    property.value = nullptr;
    // A count above zero is of the characters the locale could not
    // convert: the text made then is not the title.
    int unconverted = Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &property);
    if (unconverted == Success)
        XSetWMName(display, xid, &property);
    if (unconverted >= Success && property.value != nullptr)
        XFree(property.value);
    if (unconverted == Success)
        return;
    XChangeProperty(display, xid, XA_WM_NAME, utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
}

} // namespace

// Starts a trap that x11_untrap_errors must end. Until then errors are recorded and not printed.
void x11_trap_errors()
{
    sTrapping = true;
    sTrappedError = 0;
}

int x11_untrap_errors(Display* display)
{
    // Waits until the X server has worked through the requests sent so far, so that their errors
    // arrive while the trap is still set.
    XSync(display, False);
    sTrapping = false;
    return sTrappedError;
}

void X11Backend::_OnConnectionLost(Display*, void* self)
{
    auto* backend = static_cast<X11Backend*>(self);
    if (backend->fLost)
        return;
    backend->fLost = true;
    if (backend->fSink != nullptr)
        backend->fSink->DisplayLost();
}

std::unique_ptr<Backend> make_x11_backend()
{
    return std::make_unique<X11Backend>();
}

status_t X11Backend::Open(EventSink* sink)
{
    fSink = sink;
    XInitThreads();
    fDisplay = XOpenDisplay(nullptr);
    if (fDisplay == nullptr)
        return B_IO_ERROR;
    sDisplay.store(fDisplay, std::memory_order_relaxed);
    XSetErrorHandler(handle_x_error);
    // Without these Xlib ends the process when the X server goes, before
    // the settings are written: the program quits as Quit does instead.
    XSetIOErrorHandler(handle_x_io_error);
    XSetIOErrorExitHandler(fDisplay, _OnConnectionLost, this);
    // Xlib has read the root window's RESOURCE_MANAGER when it connected.
    fScale = scale_from_settings(XResourceManagerString(fDisplay), getenv("GDK_SCALE"));
    fScreen = DefaultScreen(fDisplay);
    fRoot = RootWindow(fDisplay, fScreen);
    fVisual = DefaultVisual(fDisplay, fScreen);
    fDepth = DefaultDepth(fDisplay, fScreen);
    if (fVisual->c_class != TrueColor || fDepth < 15) {
        fprintf(stderr, "display: the X display has no true-colour visual\n");
        sDisplay.store(nullptr, std::memory_order_relaxed);
        XCloseDisplay(fDisplay);
        fDisplay = nullptr;
        return B_UNSUPPORTED;
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(fDisplay, &count);
    for (int i = 0; i < count; i++) {
        if (formats[i].depth == fDepth)
            fBitsPerPixel = formats[i].bits_per_pixel;
    }
    if (formats != nullptr)
        XFree(formats);
    fMasks[0] = fVisual->red_mask;
    fMasks[1] = fVisual->green_mask;
    fMasks[2] = fVisual->blue_mask;
    for (int i = 0; i < 3; i++)
        mask_shape(fMasks[i], &fShifts[i], &fBits[i]);
    fDirectCopy = fBitsPerPixel == 32 && ImageByteOrder(fDisplay) == LSBFirst &&
                  fMasks[0] == 0xff0000 && fMasks[1] == 0xff00 && fMasks[2] == 0xff;

    // The tray's selection of this screen is asked for with the others: one
    // round trip for all of them.
    char selection[48];
    snprintf(selection, sizeof(selection), "_NET_SYSTEM_TRAY_S%d", fScreen);
    const char* names[kAtomCount + 1] = {"WM_PROTOCOLS",
                                         "WM_DELETE_WINDOW",
                                         "_NET_WM_NAME",
                                         "UTF8_STRING",
                                         "_MOTIF_WM_HINTS",
                                         "_NET_WM_WINDOW_TYPE",
                                         "_NET_WM_WINDOW_TYPE_NORMAL",
                                         "_NET_WM_WINDOW_TYPE_DIALOG",
                                         "_NET_WM_WINDOW_TYPE_UTILITY",
                                         "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                         "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                         "_NET_WM_STATE",
                                         "_NET_WM_STATE_MODAL",
                                         "_NET_WM_STATE_BELOW",
                                         "_NET_WM_STATE_SKIP_TASKBAR",
                                         "_NET_WM_STATE_SKIP_PAGER",
                                         "_NET_WM_ICON",
                                         "_NET_ACTIVE_WINDOW",
                                         "_NET_SUPPORTING_WM_CHECK",
                                         "_NET_WM_PID",
                                         "_NET_WORKAREA",
                                         "_NET_CURRENT_DESKTOP",
                                         "_NET_FRAME_EXTENTS",
                                         "_NET_SYSTEM_TRAY_OPCODE",
                                         "_NET_SYSTEM_TRAY_VISUAL",
                                         "_XEMBED_INFO",
                                         "MANAGER",
                                         "XdndAware",
                                         "XdndEnter",
                                         "XdndPosition",
                                         "XdndStatus",
                                         "XdndLeave",
                                         "XdndDrop",
                                         "XdndFinished",
                                         "XdndSelection",
                                         "XdndTypeList",
                                         "XdndActionCopy",
                                         "application/x-color",
                                         "_NIMBOLO_DROP",
                                         selection};
    Atom atoms[kAtomCount + 1];
    XInternAtoms(fDisplay, const_cast<char**>(names), kAtomCount + 1, False, atoms);
    std::copy(atoms, atoms + kAtomCount, fAtoms);
    fTraySelection = atoms[kAtomCount];
    fGC = XCreateGC(fDisplay, fRoot, 0, nullptr);
    // A tray that starts announces itself with MANAGER on the root.
    XSelectInput(fDisplay, fRoot, StructureNotifyMask);
    _FindTray();
    XFlush(fDisplay);
    return B_OK;
}

void X11Backend::Close()
{
    if (fDisplay == nullptr)
        return;
    if (fGrabbed) {
        XUngrabPointer(fDisplay, CurrentTime);
        XUngrabKeyboard(fDisplay, CurrentTime);
    }
    if (fGC != nullptr)
        XFreeGC(fDisplay, fGC);
    sDisplay.store(nullptr, std::memory_order_relaxed);
    XCloseDisplay(fDisplay);
    fDisplay = nullptr;
}

IntRect X11Backend::ScreenFrame()
{
    // Right and bottom are the last pixels inside: a 1920 x 1080 screen gives 0, 0, 1919, 1079.
    return IntRect{0, 0, DisplayWidth(fDisplay, fScreen) - 1, DisplayHeight(fDisplay, fScreen) - 1};
}

std::vector<long> X11Backend::_Cardinals(Window xid, Atom property, long count)
{
    std::vector<long> values;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(fDisplay, xid, property, 0, count, False, XA_CARDINAL, &type, &format,
                           &items, &after, &value) == Success &&
        value != nullptr && format == 32) {
        const auto* longs = reinterpret_cast<const long*>(value);
        values.assign(longs, longs + items);
    }
    if (value != nullptr)
        XFree(value);
    return values;
}

IntRect X11Backend::_DesktopArea()
{
    IntRect screen = ScreenFrame();
    std::vector<long> desktop = _Cardinals(fRoot, fAtoms[kNetCurrentDesktop], 1);
    long index = desktop.size() == 1 && desktop[0] >= 0 && desktop[0] < 64 ? desktop[0] : 0;
    // x, y, width, height for each desktop.
    std::vector<long> areas = _Cardinals(fRoot, fAtoms[kNetWorkArea], 4 * (index + 1));
    if (areas.size() < size_t(4 * (index + 1)))
        return screen;
    const long* area = &areas[size_t(4 * index)];
    if (area[2] <= 0 || area[3] <= 0)
        return screen;
    IntRect work = IntRect{int32(area[0]), int32(area[1]), int32(area[0] + area[2] - 1),
                           int32(area[1] + area[3] - 1)} &
                   screen;
    return work.IsValid() ? work : screen;
}

IntRect X11Backend::WorkArea()
{
    IntRect area = _DesktopArea();
    // left, right, top, bottom
    long frame[4] = {0, 0, 0, 0};
    for (const auto& [xid, window] : fWindows) {
        if (window->spec.popup || window->spec.trayIcon ||
            window->spec.decoration == Decoration::Borderless)
            continue;
        std::vector<long> extents = _Cardinals(xid, fAtoms[kNetFrameExtents], 4);
        for (size_t i = 0; i < extents.size() && i < 4; i++)
            frame[i] = std::clamp(extents[i], frame[i], 200L);
    }
    IntRect content{area.left + int32(frame[0]), area.top + int32(frame[2]),
                    area.right - int32(frame[1]), area.bottom - int32(frame[3])};
    return content.IsValid() ? content : area;
}

void X11Backend::WaitForEvents(int wakeFd, EventSink*)
{
    for (;;) {
        bool handled = false;
        while (XEventsQueued(fDisplay, QueuedAfterFlush) > 0) {
            XEvent event;
            XNextEvent(fDisplay, &event);
            _HandleEvent(event);
            handled = true;
        }
        if (handled)
            return;
        // A lost connection stays readable for ever: only the wake is waited on.
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {ConnectionNumber(fDisplay), POLLIN, 0}};
        if (poll(fds, fLost ? 1 : 2, -1) < 0)
            continue;
        if (fds[0].revents != 0) {
            uint64 count;
            ssize_t ignored = read(wakeFd, &count, sizeof(count));
            (void)ignored;
            return;
        }
        if ((fds[1].revents & (POLLERR | POLLHUP)) != 0) {
            // The X server went away; the next request notices, and Xlib
            // reports it (_OnConnectionLost).
            XNoOp(fDisplay);
            XFlush(fDisplay);
        }
    }
}

// nullptr for an X id that is not, or no longer, one of ours: events for a window can still be
// queued after DestroyWindow has erased it.
ServerWindow* X11Backend::_WindowFor(Window xid)
{
    auto found = fWindows.find(xid);
    return found != fWindows.end() ? found->second : nullptr;
}

void X11Backend::_SetIdentity(Window xid)
{
    XClassHint classHint;
    char resName[] = "nimbolo";
    char resClass[] = "Nimbolo";
    classHint.res_name = resName;
    classHint.res_class = resClass;
    // Xlib sends the strings within the call, so the local arrays need not outlive it.
    XSetClassHint(fDisplay, xid, &classHint);
    // Widened to long because 32-bit property data is read as longs; a pid_t would be too short
    // where a long has 64 bits.
    long pid = long(getpid());
    XChangeProperty(fDisplay, xid, fAtoms[kNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    _SetIcon(xid);
}

void X11Backend::_SetIcon(Window xid)
{
    // Xlib copies a 32-bit property's values through its output buffer,
    // and once the connection is lost it never empties that buffer again:
    // values that do not fit in what is left of it keep it spinning for
    // ever. So the icon goes in pieces that fit an emptied buffer, each
    // one only while the connection lives.
    constexpr size_t kPiece = 1024;
    for (size_t at = 0; at < fIcon.size(); at += kPiece) {
        XFlush(fDisplay);
        if (fLost)
            return;
        XChangeProperty(fDisplay, xid, fAtoms[kNetWmIcon], XA_CARDINAL, 32,
                        at == 0 ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<const unsigned char*>(fIcon.data() + at),
                        int(std::min(kPiece, fIcon.size() - at)));
    }
}

void X11Backend::SetApplicationIcon(const std::vector<uint32>& icon)
{
    // Kept for windows created later, which get it through _SetIdentity; the loop serves those
    // that already exist.
    fIcon.assign(icon.begin(), icon.end());
    for (const auto& [xid, window] : fWindows) {
        if (!window->spec.popup)
            _SetIcon(xid);
    }
    XFlush(fDisplay);
}

void X11Backend::CreateWindow(ServerWindow* window)
{
    if (window->spec.trayIcon) {
        _CreateTrayWindow(window);
        return;
    }
    auto data = std::make_unique<X11Window>();
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof(attributes));
    // No background: the X server never clears the window before we draw
    // it again, so exposures do not flicker.
    attributes.background_pixmap = None;
    attributes.bit_gravity = NorthWestGravity;
    attributes.border_pixel = 0;
    attributes.override_redirect = window->spec.popup || window->spec.toolTip ? True : False;
    attributes.save_under = window->spec.popup ? True : False;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | FocusChangeMask | StructureNotifyMask;
    unsigned long mask = CWBackPixmap | CWBitGravity | CWBorderPixel | CWOverrideRedirect |
                         CWSaveUnder | CWEventMask;
    const IntRect& frame = window->frame;
    data->xid = XCreateWindow(fDisplay, fRoot, frame.left, frame.top, unsigned(frame.Width()),
                              unsigned(frame.Height()), 0, CopyFromParent, InputOutput,
                              CopyFromParent, mask, &attributes);
    data->knownFrame = frame;
    XSetWMProtocols(fDisplay, data->xid, &fAtoms[kWmDeleteWindow], 1);
    _SetIdentity(data->xid);
    if (!window->spec.popup)
        _SetXdndAware(data->xid);
    fWindows[data->xid] = window;
    window->backend = std::move(data);
    UpdateWindow(window);
}

void X11Backend::DestroyWindow(ServerWindow* window)
{
    X11Window* data = _Data(window);
    if (data == nullptr)
        return;
    // Read now, because `data` is freed before the answer is used.
    bool wasPopup = window->spec.popup && data->viewable;
    _DestroyImage(data);
    // Before _UpdateGrab, which walks fWindows and must not meet a window whose backend data is
    // gone.
    fWindows.erase(data->xid);
    XDestroyWindow(fDisplay, data->xid);
    // Only some windows have a context and a colormap of their own; the others draw with the
    // shared fGC, which must stay.
    if (data->gc != nullptr)
        XFreeGC(fDisplay, data->gc);
    if (data->colormap != 0)
        XFreeColormap(fDisplay, data->colormap);
    // Frees `data`; nothing below may use it.
    window->backend.reset();
    // Hands the grab to the next menu still shown, or lets it go with the last one.
    if (wasPopup)
        _UpdateGrab();
    XFlush(fDisplay);
}

void X11Backend::UpdateWindow(ServerWindow* window)
{
    X11Window* data = _Data(window);
    const WindowSpec& spec = window->spec;
    // Takes effect at the next mapping.
    XSetWindowAttributes attributes;
    attributes.override_redirect = spec.popup || spec.toolTip ? True : False;
    attributes.save_under = spec.popup ? True : False;
    XChangeWindowAttributes(fDisplay, data->xid, CWOverrideRedirect | CWSaveUnder, &attributes);
    const std::string& title = spec.title;
    set_wm_name(fDisplay, data->xid, title, fAtoms[kUtf8String]);
    XChangeProperty(fDisplay, data->xid, fAtoms[kNetWmName], fAtoms[kUtf8String], 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    int(title.size()));
    XWMHints hints;
    memset(&hints, 0, sizeof(hints));
    hints.flags = InputHint | StateHint;
    hints.input = spec.avoidFocus || spec.popup ? False : True;
    hints.initial_state = NormalState;
    XSetWMHints(fDisplay, data->xid, &hints);
    _SetSizeHints(window, data);

    MotifHints motif{kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove, 0, 0, 0};
    if (spec.resizable)
        motif.functions |= kMwmFuncResize;
    if (spec.minimizable)
        motif.functions |= kMwmFuncMinimize;
    if (spec.zoomable && spec.resizable)
        motif.functions |= kMwmFuncMaximize;
    if (spec.closable)
        motif.functions |= kMwmFuncClose;
    if (spec.decoration == Decoration::Titled) {
        motif.decorations = kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu;
        if (spec.resizable)
            motif.decorations |= kMwmDecorResizeH;
        if (spec.minimizable)
            motif.decorations |= kMwmDecorMinimize;
        if (spec.zoomable && spec.resizable)
            motif.decorations |= kMwmDecorMaximize;
    } else if (spec.decoration == Decoration::Bordered) {
        motif.decorations = kMwmDecorBorder;
    }
    XChangeProperty(fDisplay, data->xid, fAtoms[kMotifWmHints], fAtoms[kMotifWmHints], 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&motif), 5);

    Atom type = fAtoms[kNetWmWindowTypeNormal];
    if (spec.popup)
        type = fAtoms[kNetWmWindowTypePopupMenu];
    else if (spec.toolTip)
        type = fAtoms[kNetWmWindowTypeTooltip];
    else if (spec.modal)
        type = fAtoms[kNetWmWindowTypeDialog];
    else if (spec.floating)
        type = fAtoms[kNetWmWindowTypeUtility];
    XChangeProperty(fDisplay, data->xid, fAtoms[kNetWmWindowType], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // The states a window starts in (read by the window manager when the
    // window is mapped).
    Atom states[3];
    int stateCount = 0;
    if (spec.modal)
        states[stateCount++] = fAtoms[kNetWmStateModal];
    if (spec.desktop) {
        states[stateCount++] = fAtoms[kNetWmStateBelow];
        states[stateCount++] = fAtoms[kNetWmStateSkipTaskbar];
        states[stateCount++] = fAtoms[kNetWmStateSkipPager];
    }
    if (stateCount > 0)
        XChangeProperty(fDisplay, data->xid, fAtoms[kNetWmState], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states), stateCount);
    XFlush(fDisplay);
}

void X11Backend::_SetSizeHints(ServerWindow* window, X11Window* data)
{
    const WindowSpec& spec = window->spec;
    XSizeHints* size = XAllocSizeHints();
    // The frame is the content area: static gravity tells the window
    // manager to place the content, not its decoration, at that point.
    size->flags = PPosition | USPosition | PSize | PWinGravity | PMinSize | PMaxSize;
    size->x = window->frame.left;
    size->y = window->frame.top;
    size->width = window->frame.Width();
    size->height = window->frame.Height();
    size->win_gravity = StaticGravity;
    // The limits are pixels already. The maximum is never let below the minimum: 300 and 200
    // become 300 and 300.
    if (spec.resizable) {
        size->min_width = std::max(1, spec.minWidth);
        size->min_height = std::max(1, spec.minHeight);
        size->max_width = std::max(size->min_width, spec.maxWidth);
        size->max_height = std::max(size->min_height, spec.maxHeight);
    } else {
        // Equal limits are how a window manager learns of a fixed size, so they have to follow the
        // frame whenever it changes.
        size->min_width = size->max_width = window->frame.Width();
        size->min_height = size->max_height = window->frame.Height();
    }
    XSetWMNormalHints(fDisplay, data->xid, size);
    XFree(size);
}

void X11Backend::ShowWindow(ServerWindow* window, bool show)
{
    X11Window* data = _Data(window);
    if (window->spec.trayIcon) {
        _ShowTrayWindow(window, data, show);
        return;
    }
    if (show) {
        // Only noted: a window cannot take the focus before it is viewable, and mapping completes
        // later.
        data->wantFocus = !window->spec.avoidFocus && !window->spec.popup;
        XMapRaised(fDisplay, data->xid);
    } else {
        XUnmapWindow(fDisplay, data->xid);
    }
    XFlush(fDisplay);
}

// Asks the X server each time, one round trip, so a window manager that starts or ends meanwhile
// is noticed.
bool X11Backend::_HasWindowManager()
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* value = nullptr;
    bool found = XGetWindowProperty(fDisplay, fRoot, fAtoms[kNetSupportingWmCheck], 0, 1, False,
                                    XA_WINDOW, &type, &format, &items, &after, &value) == Success &&
                 items == 1;
    // Xlib can hand out a buffer even when no item was found, so it is freed by its pointer and
    // not by the result.
    if (value != nullptr)
        XFree(value);
    return found;
}

void X11Backend::_Focus(ServerWindow* window, X11Window* data)
{
    if (_HasWindowManager()) {
        XEvent event;
        memset(&event, 0, sizeof(event));
        // A window manager decides about the focus itself, so it is asked, by a message to the
        // root window in the form that _NET_ACTIVE_WINDOW prescribes.
        event.xclient.type = ClientMessage;
        event.xclient.window = data->xid;
        event.xclient.message_type = fAtoms[kNetActiveWindow];
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // from an application
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(fDisplay, fRoot, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        // Nobody else manages the windows, so the focus is taken directly. The X server refuses
        // this for a window that is not viewable, which is why ActivateWindow checks first.
        XRaiseWindow(fDisplay, data->xid);
        XSetInputFocus(fDisplay, data->xid, RevertToParent, CurrentTime);
    }
    (void)window;
    XFlush(fDisplay);
}

void X11Backend::ActivateWindow(ServerWindow* window)
{
    X11Window* data = _Data(window);
    if (data->viewable) {
        _Focus(window, data);
        return;
    }
    data->wantFocus = true;
    // Shown, yet not on the screen: the window manager minimized it, or
    // it was made again after another client destroyed it. Mapping it
    // asks the window manager to restore it; it takes the focus once it
    // is mapped.
    if (window->visible && !window->spec.trayIcon && !window->spec.popup) {
        XMapRaised(fDisplay, data->xid);
        XFlush(fDisplay);
    }
}

void X11Backend::MoveResizeWindow(ServerWindow* window)
{
    X11Window* data = _Data(window);
    if (data->docked)
        return; // the tray places its icons
    const IntRect& frame = window->frame;
    data->knownFrame = frame;
    // Before the resize: a window of fixed size still has its old size as both limits, and the
    // window manager could hold it to that.
    _SetSizeHints(window, data);
    XMoveResizeWindow(fDisplay, data->xid, frame.left, frame.top, unsigned(frame.Width()),
                      unsigned(frame.Height()));
    XFlush(fDisplay);
}

void X11Backend::_UpdateGrab()
{
    // The topmost shown menu holds the pointer and the keyboard, so that a
    // click anywhere reaches it (and closes it when outside).
    ServerWindow* top = nullptr;
    for (auto& [xid, window] : fWindows) {
        X11Window* data = _Data(window);
        if (window->spec.popup && data->viewable &&
            (top == nullptr || window->zOrder > top->zOrder))
            top = window;
    }
    if (top == nullptr) {
        // A grab is released once, and only if one was taken here.
        if (fGrabbed) {
            XUngrabPointer(fDisplay, CurrentTime);
            XUngrabKeyboard(fDisplay, CurrentTime);
            fGrabbed = false;
        }
        return;
    }
    Window xid = _Data(top)->xid;
    // Without owner events the pointer is reported to this window even over another menu;
    // DisplayServer::_MouseTarget then finds the right menu from the screen position. A new grab
    // by the same client replaces its old one, so moving between menus needs no release.
    XGrabPointer(fDisplay, xid, False,
                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                     LeaveWindowMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(fDisplay, xid, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    fGrabbed = true;
}

// Makes data->image as wide as the surface and one band high, and keeps an image that already has
// this size. Called with the surface lock held, as it reads the surface's size; false leaves the
// window without an image.
bool X11Backend::_EnsureImage(ServerWindow* window, X11Window* data)
{
    int32 width = window->surface.Buffer().width;
    int32 height = window->surface.Buffer().height;
    // As many 4-byte-pixel rows as fit into kBandBytes, but at least one, however wide the window,
    // and no more than the surface has.
    if (width > 0)
        height = std::clamp(int32(kBandBytes / (size_t(width) * 4)), int32(1), height);
    if (data->image != nullptr && data->image->width == width && data->image->height == height)
        return true;
    _DestroyImage(data);
    if (width <= 0 || height <= 0)
        return false;
    // A window with a visual of its own needs an image of that visual and depth, or the X server
    // rejects the put.
    Visual* visual = data->visual != nullptr ? data->visual : fVisual;
    int depth = data->visual != nullptr ? data->depth : fDepth;
    // A small window (the applet's, a tray icon) goes as plain requests:
    // a shared segment would cost a round trip to attach and one to wait
    // for each frame, more than copying its few kilobytes.
    bool large =
        size_t(window->surface.Buffer().width) * size_t(window->surface.Buffer().height) * 4 >
        kBandBytes;
    if (large && _ShmAvailable()) {
        // Made without pixels first: the image tells its row length, from which the size of the
        // segment follows.
        XImage* image = xshm()->CreateImage(fDisplay, visual, unsigned(depth), ZPixmap, nullptr,
                                            &data->shm, unsigned(width), unsigned(height));
        if (image != nullptr) {
            size_t bytes = size_t(image->bytes_per_line) * size_t(height);
            data->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            void* address = data->shm.shmid >= 0 ? shmat(data->shm.shmid, nullptr, 0)
                                                 : reinterpret_cast<void*>(-1);
            bool attached = false;
            if (address != reinterpret_cast<void*>(-1)) {
                data->shm.shmaddr = image->data = static_cast<char*>(address);
                data->shm.readOnly = False;
                // The attach is only known to have worked once XSync has returned without an
                // error; a remote X server, for one, cannot reach the segment.
                sTrapping = true;
                sTrappedError = 0;
                xshm()->Attach(fDisplay, &data->shm);
                XSync(fDisplay, False);
                sTrapping = false;
                attached = sTrappedError == 0;
            }
            // Marked for removal straight away, after the X server has had its chance to attach,
            // so the segment does not outlive the processes using it.
            if (data->shm.shmid >= 0)
                shmctl(data->shm.shmid, IPC_RMID, nullptr); // freed with the last detach
            if (attached) {
                data->image = image;
                data->usesShm = true;
                return true;
            }
            // A remote display or a refused segment: plain requests from now on.
            if (address != reinterpret_cast<void*>(-1))
                shmdt(address);
            // The pixels went with the segment, so the image must not keep pointing at them.
            image->data = nullptr;
            XDestroyImage(image);
            fShmAvailable = false;
        }
    }
    XImage* image = XCreateImage(fDisplay, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                 unsigned(width), unsigned(height), 32, 0);
    if (image == nullptr)
        return false;
    // From the C heap, because XDestroyImage releases the pixels of a plain image with free.
    image->data = static_cast<char*>(calloc(size_t(image->bytes_per_line), size_t(height)));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return false;
    }
    data->image = image;
    data->usesShm = false;
    return true;
}

bool X11Backend::_ShmAvailable()
{
    // Asked when the first large window needs it, not at every start.
    if (!fShmQueried) {
        // Set before asking, so that a failure is remembered too and the question is not put
        // again.
        fShmQueried = true;
        int major, minor;
        Bool pixmaps;
        fShmAvailable =
            xshm() != nullptr && xshm()->QueryVersion(fDisplay, &major, &minor, &pixmaps) == True;
        // The X server assigns extension event numbers for the connection, so the completion
        // event's number has to be computed from the base.
        if (fShmAvailable)
            fShmCompletion = xshm()->GetEventBase(fDisplay) + ShmCompletion;
    }
    return fShmAvailable;
}

void X11Backend::_DestroyImage(X11Window* data)
{
    if (data->image == nullptr)
        return;
    if (data->usesShm) {
        // The order matters: the X server lets go first, XSync confirms it, and only then is our
        // own mapping removed.
        xshm()->Detach(fDisplay, &data->shm);
        XSync(fDisplay, False); // the X server is done with the segment
        shmdt(data->shm.shmaddr);
        data->image->data = nullptr;
    }
    XDestroyImage(data->image); // frees the malloc'ed pixels of a plain image
    data->image = nullptr;
    data->usesShm = false;
    // Nothing waits for the old image any more; a count left above zero would make Present defer
    // its damage.
    data->pendingCompletions = 0;
}

// Copies the part of `rect` that lies in both the surface and the band into the image. Image row 0
// stands for surface row bandTop: with bandTop 200, surface row 205 goes to image row 5.
void X11Backend::_Convert(const PixelBuffer& from, XImage* image, const IntRect& rect,
                          int32 bandTop, bool argb)
{
    IntRect band{0, bandTop, image->width - 1, bandTop + image->height - 1};
    IntRect area = rect & from.Bounds() & band;
    for (int32 y = area.top; y <= area.bottom; y++) {
        const uint32* source = from.Row(y) + area.left;
        int32 row = y - bandTop;
        char* line = image->data + ptrdiff_t(row) * image->bytes_per_line;
        if (argb) {
            // A compositing tray wants premultiplied 0xAARRGGBB.
            for (int32 x = 0; x < area.Width(); x++) {
                uint32 p = source[x];
                uint32 a = p >> 24;
                uint32 value = a << 24;
                // Scales each colour by alpha, rounded to nearest by the added 127: 0x80ff0000 has
                // alpha 128, (255 * 128 + 127) / 255 is 128, and the result is 0x80800000.
                for (int shift = 0; shift < 24; shift += 8)
                    value |= (((p >> shift) & 0xff) * a + 127) / 255 << shift;
                XPutPixel(image, area.left + x, row, value);
            }
            continue;
        }
        if (fDirectCopy) {
            memcpy(line + area.left * 4, source, size_t(area.Width()) * 4);
            continue;
        }
        for (int32 x = 0; x < area.Width(); x++) {
            uint32 p = source[x];
            uint32 channel[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
            unsigned long value = 0;
            for (int i = 0; i < 3; i++) {
                // Fits 8 bits into the channel's width: for a 5-bit red at shift 11, 0xff becomes
                // 31 and then 0xf800; a 10-bit channel gets 255 << 2, which is 1020.
                unsigned long c =
                    fBits[i] >= 8 ? channel[i] << (fBits[i] - 8) : channel[i] >> (8 - fBits[i]);
                value |= (c << fShifts[i]) & fMasks[i];
            }
            // Slower than writing the row directly, but it heeds the image's byte order and bits
            // per pixel.
            XPutPixel(image, area.left + x, row, value);
        }
    }
}

void X11Backend::_Put(X11Window* data, const Region& area, int32 bandTop)
{
    // Fewer, larger requests: the bounds unless the pieces are far apart.
    Region puts = area;
    puts.IntersectWith(
        IntRect{0, bandTop, data->image->width - 1, bandTop + data->image->height - 1});
    if (puts.Rects().size() > 4)
        puts.Set(puts.Bounds());
    // A graphics context works only with drawables of its own depth, hence a separate one for
    // windows with another visual.
    GC gc = data->gc != nullptr ? data->gc : fGC;
    for (const IntRect& r : puts.Rects()) {
        if (data->usesShm) {
            // Rows count from the band in the image but from the window's top on the screen. The
            // final True asks for a completion event, and the counter keeps Present off the image
            // until the puts are answered.
            xshm()->PutImage(fDisplay, data->xid, gc, data->image, r.left, r.top - bandTop, r.left,
                             r.top, unsigned(r.Width()), unsigned(r.Height()), True);
            data->pendingCompletions++;
        } else {
            XPutImage(fDisplay, data->xid, gc, data->image, r.left, r.top - bandTop, r.left, r.top,
                      unsigned(r.Width()), unsigned(r.Height()));
        }
    }
}

void X11Backend::Present(ServerWindow* window, const Region& damage)
{
    X11Window* data = _Data(window);
    if (data == nullptr)
        return;
    if (data->pendingCompletions > 0) {
        // The X server still reads the shared image; write it afterwards.
        data->deferred.Include(damage);
        return;
    }
    // A window that is not on the screen shows its surface when it is exposed.
    if (!data->viewable)
        return;
    Region area = damage;
    bool put = false;
    while (!area.IsEmpty()) {
        Region band;
        int32 bandTop = 0;
        {
            // Held for the conversion and released before _Put, so the window's thread can hand
            // over pixels between bands. The size is therefore read anew in each pass.
            std::lock_guard<std::mutex> lock(window->surfaceLock);
            const PixelBuffer& surface = window->surface.Buffer();
            // Has to be found out before _EnsureImage replaces the image.
            bool fresh = data->image == nullptr || data->image->width != surface.width;
            if (!_EnsureImage(window, data))
                return;
            if (fresh) // the window has a new size: all of it
                area.Set(surface.Bounds());
            // The damage may stem from a larger surface than the present one.
            area.IntersectWith(surface.Bounds());
            if (area.IsEmpty())
                break;
            // The damage from its top row down, one band of rows at a time.
            bandTop = area.Bounds().top;
            // With an image of 100 rows, damage in rows 50 to 299 goes out as 50-149, 150-249 and
            // 250-299.
            IntRect rows{0, bandTop, surface.width - 1, bandTop + data->image->height - 1};
            band = area;
            band.IntersectWith(rows);
            // Takes at least the top damaged row away in each pass, so the loop ends.
            area.Exclude(rows);
            for (const IntRect& r : band.Rects())
                _Convert(surface, data->image, r, bandTop, data->argb);
        }
        _Put(data, band, bandTop);
        put = true;
        // A plain image can be refilled at once, since XPutImage has copied its pixels into the
        // request; a shared one is read by the X server later.
        if (data->usesShm && !area.IsEmpty()) {
            // The next band reuses the shared image once the X server is done.
            data->deferred.Include(area);
            XFlush(fDisplay);
            return;
        }
    }
    XFlush(fDisplay);
    if (put && !fAutoRepeatSet) {
        // Held keys repeat as presses only, without a release between
        // them. Set once the first frame is on its way: its round trips
        // need not delay it, and no key reaches a window before it shows.
        fAutoRepeatSet = true;
        Bool supported;
        XkbSetDetectableAutoRepeat(fDisplay, True, &supported);
    }
    // Not reached when a band was deferred above, so a frame is reported by the call that sends
    // its last band.
    if (put)
        fSink->FramePresented(window);
}

} // namespace display
