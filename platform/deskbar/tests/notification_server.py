#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in desktop notification server for the notification tests.

It owns org.freedesktop.Notifications on the session bus (the tests' own
private bus) and serves /org/freedesktop/Notifications as notification
servers do: GetCapabilities, GetServerInformation, Notify (answered with a
new id each time) and CloseNotification.

  --markup     its capabilities include body-markup
  --hang       it never answers GetCapabilities nor Notify
  --slow=MS    it answers Notify only after MS milliseconds
  --wrong-id   it answers Notify with a string where the id (a uint32)
               belongs
  --refuse     it refuses every call with an error
  --flap=MS    it holds the name for MS milliseconds, then lets it go for
               as long, and so on; it refuses every call

The test reads standard output, one line each:

  ready                             once the name is owned
  notify APP|REPLACES|ICON|SUMMARY|BODY|ACTIONS|HINTS|TIMEOUT
                                    a Notify call, its hints as
                                    name=type:value,... sorted by name
                                    (a picture as image:WxH,...)
  capabilities                      a GetCapabilities call
  owned / released                  with --flap, each time it takes or
                                    lets go of the name

and ends when its standard input closes.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

from stand_in import option, say, serve

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def text(value):
    # One line per call: line breaks and the separator are shown escaped.
    return (str(value).replace("\\", "\\\\").replace("\n", "\\n")
            .replace("|", "\\|"))


def hint(value):
    if isinstance(value, dbus.Struct):
        # A picture (image-data): its size, its rowstride and alpha, and
        # whether its data is all there.
        width, height, stride, alpha, bits, channels, data = value
        return "image:%dx%d,%d,%d,%d,%d,%s" % (
            width, height, stride, alpha, bits, channels,
            "whole" if len(data) == stride * height else "cut")
    kinds = {dbus.Byte: "y", dbus.String: "s", dbus.Boolean: "b",
             dbus.Int32: "i", dbus.UInt32: "u"}
    kind = kinds.get(type(value), type(value).__name__)
    return "%s:%s" % (kind, int(value) if kind in "yiu" else text(value))


REFUSED = "org.freedesktop.Notifications.Error.Refused"


class Refused(dbus.DBusException):
    _dbus_error_name = REFUSED


class Server(dbus.service.Object):
    def __init__(self, bus, markup, hang, slow, wrong_id, refuse):
        super().__init__(bus, PATH)
        self.markup = markup
        self.hang = hang
        self.slow = slow
        self.wrong_id = wrong_id
        self.refuse = refuse
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="", out_signature="as",
                         async_callbacks=("reply", "error"))
    def GetCapabilities(self, reply, error):
        say("capabilities")
        if self.hang:
            return
        if self.refuse:
            error(Refused("not now"))
            return
        caps = ["body", "persistence"]
        if self.markup:
            caps.append("body-markup")
        reply(caps)

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "nimbolo tests", "1", "1.2")

    # The reply's type is the server's choice (see --wrong-id).
    @dbus.service.method(NAME, in_signature="susssasa{sv}i",
                         out_signature=None,
                         async_callbacks=("reply", "error"))
    def Notify(self, app, replaces, icon, summary, body, actions, hints,
               timeout, reply, error):
        shown = ",".join("%s=%s" % (name, hint(hints[name]))
                         for name in sorted(hints))
        say("notify " + "|".join([text(app), str(int(replaces)), text(icon),
                                  text(summary), text(body),
                                  ",".join(text(a) for a in actions), shown,
                                  str(int(timeout))]))
        if self.hang:
            return
        if self.refuse:
            error(Refused("not now"))
            return
        if replaces != 0:
            answer = dbus.UInt32(replaces)
        else:
            answer = dbus.UInt32(self.next_id)
            self.next_id += 1
        if self.wrong_id:
            answer = dbus.String(str(int(answer)))
        if self.slow:
            GLib.timeout_add(self.slow, lambda: reply(answer) and False)
        else:
            reply(answer)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, id):
        pass


def flap(bus, period):
    """Takes the name and lets it go again, every `period` ms."""
    state = {"owned": True}

    def toggle():
        if state["owned"]:
            bus.release_name(NAME)
            say("released")
        else:
            bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
            say("owned")
        state["owned"] = not state["owned"]
        return True

    GLib.timeout_add(period, toggle)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    slow = int(option("slow") or 0)
    flap_period = int(option("flap") or 0)
    server = Server(bus, "--markup" in sys.argv, "--hang" in sys.argv, slow,
                    "--wrong-id" in sys.argv,
                    "--refuse" in sys.argv or flap_period != 0)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    if flap_period:
        flap(bus, flap_period)
    serve()
    del name, server


if __name__ == "__main__":
    main()
