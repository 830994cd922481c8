// SPDX-License-Identifier: GPL-3.0-or-later
// Drops from other programs (XDND, version 5): every window but a menu
// accepts a colour offered as application/x-color, four 16-bit values of
// red, green, blue and alpha, as colour pickers send it. The drop is
// reported as InputType::ColorDropped at the pointer's last position.
#include <X11/Xatom.h>

#include <cstring>

#include "server/X11Backend.h"

namespace display
{

namespace
{

// Bits of the second data field of an XdndStatus message. An acceptable drag answers with 1 | 2 =
// 3, a refused one with 0.
constexpr long kAcceptDrop = 1;
constexpr long kSendPositions = 2;

} // namespace

// Ends the drag in either outcome: tells the source, if there is one, then clears fDrop. With the
// target back at 0, a late SelectionNotify no longer matches and is passed over.
void X11Backend::_FinishDrop(bool accepted)
{
    if (fDrop.source != 0) {
        XEvent reply;
        memset(&reply, 0, sizeof(reply));
        reply.xclient.type = ClientMessage;
        reply.xclient.window = fDrop.source;
        reply.xclient.message_type = fAtoms[kXdndFinished];
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = long(fDrop.target);
        reply.xclient.data.l[1] = accepted ? 1 : 0;
        reply.xclient.data.l[2] = accepted ? long(fAtoms[kXdndActionCopy]) : 0;
        // The source window belongs to another program and can vanish at any moment, so an error
        // from the send is trapped and ignored.
        x11_trap_errors();
        XSendEvent(fDisplay, fDrop.source, False, NoEventMask, &reply);
        (void)x11_untrap_errors(fDisplay);
    }
    fDrop = Drop{};
}

// Returns true when the event was part of a drag and has been dealt with. A drag runs through
// enter, position and drop messages; the drop only requests the colour, and the SelectionNotify
// that answers it delivers the colour and finishes.
bool X11Backend::_HandleDropEvent(XEvent& x)
{
    if (x.type == SelectionNotify) {
        if (x.xselection.selection != fAtoms[kXdndSelection] || fDrop.target == 0 ||
            x.xselection.requestor != fDrop.target)
            return false;
        ServerWindow* window = _WindowFor(fDrop.target);
        bool delivered = false;
        // A property of 0 means the source could not convert the selection. That falls through to
        // _FinishDrop(false), so the source still gets its answer.
        if (window != nullptr && x.xselection.property != 0) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* value = nullptr;
            // The length counts 32-bit units: 2 of them are 8 bytes, exactly four 16-bit values.
            // True deletes the property once it has been read to its end.
            if (XGetWindowProperty(fDisplay, fDrop.target, x.xselection.property, 0, 2, True,
                                   AnyPropertyType, &type, &format, &items, &after,
                                   &value) == Success &&
                value != nullptr && format == 16 && items >= 4) {
                // Xlib hands 16-bit items out as shorts.
                const unsigned short* rgba = reinterpret_cast<const unsigned short*>(value);
                // The window's corner (0, 0) translated to the root is its present origin. This
                // comes before HandleEvent because the event carries screen coordinates.
                if (window->spec.trayIcon) {
                    int rootX = 0, rootY = 0;
                    Window child;
                    XTranslateCoordinates(fDisplay, fDrop.target, fRoot, 0, 0, &rootX, &rootY,
                                          &child);
                    _NoteTrayOrigin(window, rootX, rootY);
                }
                InputEvent event;
                event.type = InputType::ColorDropped;
                event.window = window->id;
                event.when = system_time();
                event.x = fDrop.x;
                event.y = fDrop.y;
                // The high byte of each 16-bit value is kept: 0xffff becomes 255, 0x8000 becomes
                // 128.
                event.color = rgb_color{uint8(rgba[0] >> 8), uint8(rgba[1] >> 8),
                                        uint8(rgba[2] >> 8), uint8(rgba[3] >> 8)};
                fSink->HandleEvent(event);
                delivered = true;
            }
            if (value != nullptr)
                XFree(value);
        }
        _FinishDrop(delivered);
        return true;
    }
    if (x.type != ClientMessage)
        return false;
    Atom kind = x.xclient.message_type;
    if (kind != fAtoms[kXdndEnter] && kind != fAtoms[kXdndPosition] && kind != fAtoms[kXdndLeave] &&
        kind != fAtoms[kXdndDrop])
        return false;
    ServerWindow* window = _WindowFor(x.xclient.window);
    if (window == nullptr || window->spec.popup)
        return true;
    Window source = Window(x.xclient.data.l[0]);

    if (kind == fAtoms[kXdndEnter]) {
        // Starts afresh even if the previous drag never sent a leave, since the type checks below
        // only ever add to `acceptable`.
        fDrop = Drop{};
        fDrop.source = source;
        fDrop.target = x.xclient.window;
        Atom colorType = fAtoms[kApplicationXColor];
        if ((x.xclient.data.l[1] & 1) != 0) {
            // More than three types: the list is a property of the source.
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* value = nullptr;
            x11_trap_errors();
            int got = XGetWindowProperty(fDisplay, source, fAtoms[kXdndTypeList], 0, 64, False,
                                         XA_ATOM, &type, &format, &items, &after, &value);
            (void)x11_untrap_errors(fDisplay);
            if (got == Success && value != nullptr && format == 32) {
                // Xlib hands 32-bit items out as longs, which are as wide as Atom, so the cast
                // also holds where a long has 64 bits.
                const Atom* types = reinterpret_cast<const Atom*>(value);
                for (unsigned long i = 0; i < items; i++)
                    fDrop.acceptable |= types[i] == colorType;
            }
            if (value != nullptr)
                XFree(value);
        } else {
            // Up to three types travel in the message itself, in fields 2 to 4.
            for (int i = 2; i < 5; i++)
                fDrop.acceptable |= Atom(x.xclient.data.l[i]) == colorType;
        }
        return true;
    }
    if (source != fDrop.source || x.xclient.window != fDrop.target)
        return true; // not the drag we know of
    if (kind == fAtoms[kXdndPosition]) {
        // Both coordinates share one field, x in the upper 16 bits: 0x012C00C8 is x 300, y 200.
        // They are kept because the later SelectionNotify has no position.
        fDrop.x = int32((x.xclient.data.l[2] >> 16) & 0xffff);
        fDrop.y = int32(x.xclient.data.l[2] & 0xffff);
        XEvent status;
        memset(&status, 0, sizeof(status));
        status.xclient.type = ClientMessage;
        status.xclient.window = source;
        status.xclient.message_type = fAtoms[kXdndStatus];
        status.xclient.format = 32;
        status.xclient.data.l[0] = long(fDrop.target);
        status.xclient.data.l[1] = fDrop.acceptable ? kAcceptDrop | kSendPositions : 0;
        status.xclient.data.l[4] = fDrop.acceptable ? long(fAtoms[kXdndActionCopy]) : 0;
        x11_trap_errors();
        // Refused drags are answered too, as the source expects a status for its position
        // messages.
        XSendEvent(fDisplay, source, False, NoEventMask, &status);
        (void)x11_untrap_errors(fDisplay);
        return true;
    }
    if (kind == fAtoms[kXdndLeave]) {
        fDrop = Drop{};
        return true;
    }
    // XdndDrop: fetch the colour, then finish.
    if (!fDrop.acceptable) {
        _FinishDrop(false);
        return true;
    }
    Time when = Time(x.xclient.data.l[2]);
    // The answer arrives later as a SelectionNotify, so fDrop must stay as it is until then.
    XConvertSelection(fDisplay, fAtoms[kXdndSelection], fAtoms[kApplicationXColor],
                      fAtoms[kNimboloDrop], fDrop.target, when);
    // No error trap waits on the server on this path, so the request is pushed out of Xlib's
    // buffer here.
    XFlush(fDisplay);
    return true;
}

} // namespace display
