#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Another program's StatusNotifierItem, for comparing what a real panel
does with it and with ours.

It owns org.kde.StatusNotifierItem-PID-1 and serves /StatusNotifierItem
the way python and GTK programs commonly do (ItemIsMenu false, one
IconPixmap, a com.canonical.dbusmenu menu of two entries at /MenuBar), and
registers with the watcher on the bus. It prints "ready" once registered,
then one line per call a host makes: "call METHOD X Y",
"event ID EVENT", "abouttoshow ID", "layout PARENT DEPTH".
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
SIZE = 22


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Item(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierItem")
        # A green square, opaque.
        pixel = bytes([255, 40, 160, 60])
        self.pixmap = dbus.Struct((dbus.Int32(SIZE), dbus.Int32(SIZE),
                                   dbus.ByteArray(pixel * SIZE * SIZE)), signature="iiay")

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != ITEM:
            return {}
        return {
            "Category": "ApplicationStatus",
            "Id": "peer",
            "Title": "Peer",
            "Status": "Active",
            "IconName": "",
            "IconPixmap": dbus.Array([self.pixmap], signature="(iiay)"),
            "ToolTip": dbus.Struct(("", dbus.Array([], signature="(iiay)"), "Peer", ""),
                                   signature="sa(iiay)ss"),
            "ItemIsMenu": dbus.Boolean(False),
            "Menu": dbus.ObjectPath("/MenuBar"),
            "WindowId": dbus.Int32(0),
        }

    @dbus.service.method(ITEM, in_signature="ii", out_signature="")
    def Activate(self, x, y):
        say("call Activate %d %d" % (x, y))

    @dbus.service.method(ITEM, in_signature="ii", out_signature="")
    def SecondaryActivate(self, x, y):
        say("call SecondaryActivate %d %d" % (x, y))

    @dbus.service.method(ITEM, in_signature="ii", out_signature="")
    def ContextMenu(self, x, y):
        say("call ContextMenu %d %d" % (x, y))

    @dbus.service.method(ITEM, in_signature="is", out_signature="")
    def Scroll(self, delta, orientation):
        say("call Scroll %d %s" % (delta, orientation))


def entry(ident, label):
    return dbus.Struct((dbus.Int32(ident), dbus.Dictionary({"label": label}, signature="sv"),
                        dbus.Array([], signature="v")), signature="ia{sv}av")


class Menu(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/MenuBar")

    @dbus.service.method(MENU, in_signature="iias", out_signature="u(ia{sv}av)")
    def GetLayout(self, parent, depth, names):
        say("layout %d %d" % (parent, depth))
        children = [entry(1, "First"), entry(2, "Second")] if parent == 0 else []
        root = dbus.Struct((dbus.Int32(parent),
                            dbus.Dictionary({"children-display": "submenu"} if parent == 0
                                            else {}, signature="sv"),
                            dbus.Array(children, signature="v")), signature="ia{sv}av")
        return dbus.UInt32(1), root

    @dbus.service.method(MENU, in_signature="aias", out_signature="a(ia{sv})")
    def GetGroupProperties(self, ids, names):
        labels = {1: "First", 2: "Second"}
        return dbus.Array([dbus.Struct((dbus.Int32(i), dbus.Dictionary(
            {"label": labels[i]} if i in labels else {}, signature="sv")))
            for i in ids], signature="(ia{sv})")

    @dbus.service.method(MENU, in_signature="isvu", out_signature="")
    def Event(self, ident, event, data, timestamp):
        say("event %d %s" % (ident, event))

    @dbus.service.method(MENU, in_signature="i", out_signature="b")
    def AboutToShow(self, ident):
        say("abouttoshow %d" % ident)
        return False

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Version": dbus.UInt32(3), "Status": "normal", "TextDirection": "ltr",
                "IconThemePath": dbus.Array([], signature="s")}


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = "org.kde.StatusNotifierItem-%d-1" % os.getpid()
    name = dbus.service.BusName(service, bus, do_not_queue=True)
    item, menu = Item(bus), Menu(bus)
    watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
    watcher.RegisterStatusNotifierItem(service, dbus_interface="org.kde.StatusNotifierWatcher")
    say("ready")
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP, lambda *args: loop.quit())
    loop.run()
    del name, item, menu


if __name__ == "__main__":
    main()
