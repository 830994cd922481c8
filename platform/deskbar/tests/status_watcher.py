#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in StatusNotifierWatcher and host for the tray tests.

It owns org.kde.StatusNotifierWatcher on the session bus (the tests' own
private bus) and serves /StatusNotifierWatcher as panels' watchers do:
items register with RegisterStatusNotifierItem, hosts are announced by
IsStatusNotifierHostRegistered and the host signals, and an item whose
owner leaves the bus is forgotten.

The test drives it through standard input, one command a line, and reads
its answers on standard output, one a line (events as they happen, too):

  ready                          printed once the name is owned
  registered SERVICE             an item registered (printed unasked)
  unregistered SERVICE           an item's owner left the bus (unasked)
  signal MEMBER SENDER [ARG]     NewIcon / NewAttentionIcon / NewToolTip /
                                 NewTitle / NewStatus STATUS of an item
                                 (unasked)
  host on | host off             a host comes or goes        -> ok
  items                          -> items SERVICE,SERVICE...
  props SERVICE                  -> prop NAME VALUE ..., pixmap WxH BYTES
                                    ..., tooltip title|text VALUE, end
  pixel SERVICE SIZE X Y         -> pixel AARRGGBB of that pixmap
  layout SERVICE [ID DEPTH [NAME,...]]
                                 GetLayout(ID, DEPTH, NAMES) (0, -1, all)
                                 -> revision N root ID KEY=VALUE...,
                                    item ID KEY=VALUE..., end | error
  property SERVICE ID NAME       GetProperty  -> value VALUE | error
  group SERVICE ID,... NAME,...  GetGroupProperties -> item ID ..., end
  events SERVICE ID,...          EventGroup of "clicked" -> unknown ID,...
  dump SERVICE PREFIX            writes each pixmap as PREFIX-SIZE.rgba (raw
                                 R, G, B, A bytes)           -> ok
  click SERVICE ID               Event(ID, "clicked")        -> ok | error
  call SERVICE METHOD X Y        Activate, ContextMenu ...   -> ok | error
  scroll SERVICE DELTA ORIENTATION  the item's Scroll         -> ok | error

Without a host (--no-host) the watcher reports no host until "host on".
With --probe it is no watcher: it looks at the items of the watcher that
is there (a real panel's), with the same commands and events ("host" does
nothing; "registered" and "unregistered" follow the watcher's signals).
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def text(value):
    # One line per answer: line breaks are shown as \n.
    return str(value).replace("\\", "\\\\").replace("\n", "\\n")


class Watcher(dbus.service.Object):
    def __init__(self, bus, host):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.host = host
        self.items = []
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus", "org.freedesktop.DBus",
                                "/org/freedesktop/DBus")
        listen_to_items(bus)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="",
                         sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        if service.startswith("/"):
            service = sender + service
        if service not in self.items:
            self.items.append(service)
        say("registered " + service)
        self.StatusNotifierItemRegistered(service)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        self.set_host(True)

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(self.host),
            "ProtocolVersion": dbus.Int32(0),
        }

    def set_host(self, host):
        self.host = host
        if host:
            self.StatusNotifierHostRegistered()
        else:
            self.StatusNotifierHostUnregistered()

    def owner_changed(self, name, before, after):
        if after:
            return
        for service in list(self.items):
            if service.split("/")[0] == name:
                self.items.remove(service)
                say("unregistered " + service)
                self.StatusNotifierItemUnregistered(service)


def item_signal(*args, sender=None, member=None):
    say(" ".join(["signal", str(member), str(sender)] + [str(a) for a in args]))


def listen_to_items(bus):
    for member in ("NewIcon", "NewAttentionIcon", "NewToolTip", "NewTitle", "NewStatus"):
        bus.add_signal_receiver(item_signal, member, ITEM, sender_keyword="sender",
                                member_keyword="member")


class Probe:
    """The items of another watcher, for the same commands."""

    def __init__(self, bus):
        self.bus = bus
        listen_to_items(bus)
        bus.add_signal_receiver(lambda service: say("registered " + service),
                                "StatusNotifierItemRegistered", WATCHER)
        bus.add_signal_receiver(lambda service: say("unregistered " + service),
                                "StatusNotifierItemUnregistered", WATCHER)

    @property
    def items(self):
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        return [str(s) for s in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                            dbus_interface=PROPERTIES)]

    def set_host(self, host):
        pass


def item_object(bus, service):
    name, _, path = service.partition("/")
    return bus.get_object(name, "/" + path if path else "/StatusNotifierItem")


def props(bus, service):
    item = item_object(bus, service)
    values = item.GetAll(ITEM, dbus_interface=PROPERTIES)
    for name in sorted(values):
        value = values[name]
        kinds = {"IconPixmap": "pixmap", "AttentionIconPixmap": "attention pixmap",
                 "OverlayIconPixmap": "overlay pixmap"}
        if name in kinds:
            kind = kinds[name]
            for width, height, data in value:
                say("%s %dx%d %d" % (kind, width, height, len(data)))
        elif name == "ToolTip":
            say("tooltip title " + text(value[2]))
            say("tooltip text " + text(value[3]))
        else:
            say("prop %s %s" % (name, text(value)))
    say("end")


def pixel(bus, service, size, x, y):
    item = item_object(bus, service)
    icons = item.Get(ITEM, "IconPixmap", dbus_interface=PROPERTIES)
    for width, height, data in icons:
        if width == size:
            at = (y * width + x) * 4
            say("pixel " + "".join("%02x" % int(b) for b in data[at:at + 4]))
            return
    say("error no pixmap of that size")


def menu_object(bus, service):
    item = item_object(bus, service)
    path = item.Get(ITEM, "Menu", dbus_interface=PROPERTIES)
    return bus.get_object(service.partition("/")[0], path)


def fields(properties):
    return " ".join("%s=%s" % (k, text(v)) for k, v in sorted(properties.items()))


def dump(bus, service, prefix):
    item = item_object(bus, service)
    for width, height, data in item.Get(ITEM, "IconPixmap", dbus_interface=PROPERTIES):
        argb = bytes(int(b) for b in data)
        rgba = bytearray(len(argb))
        rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = argb[1::4], argb[2::4], argb[3::4], argb[0::4]
        with open("%s-%d.rgba" % (prefix, width), "wb") as out:
            out.write(rgba)
    say("ok")


def layout(bus, service, parent=0, depth=-1, names=()):
    menu = menu_object(bus, service)
    revision, (root, properties, children) = menu.GetLayout(
        dbus.Int32(parent), dbus.Int32(depth), dbus.Array(names, signature="s"),
        dbus_interface=MENU)
    say("revision %d root %d %s" % (revision, root, fields(properties)))
    for child in children:
        ident, properties, _ = child
        say("item %d %s" % (ident, fields(properties)))
    say("end")


def group(bus, service, idents, names):
    menu = menu_object(bus, service)
    for ident, properties in menu.GetGroupProperties(
            dbus.Array(idents, signature="i"), dbus.Array(names, signature="s"),
            dbus_interface=MENU):
        say("item %d %s" % (ident, fields(properties)))
    say("end")


def events(bus, service, idents):
    menu = menu_object(bus, service)
    batch = [(dbus.Int32(i), "clicked", dbus.String("", variant_level=1), dbus.UInt32(0))
             for i in idents]
    unknown = menu.EventGroup(dbus.Array(batch, signature="(isvu)"), dbus_interface=MENU)
    say("unknown " + ",".join(str(int(i)) for i in unknown))


def click(bus, service, ident):
    menu = menu_object(bus, service)
    menu.Event(dbus.Int32(ident), "clicked", dbus.String("", variant_level=1),
               dbus.UInt32(0), dbus_interface=MENU)
    say("ok")


def call(bus, service, method, x, y):
    item = item_object(bus, service)
    item.get_dbus_method(method, ITEM)(dbus.Int32(x), dbus.Int32(y))
    say("ok")


def command(bus, watcher, line):
    words = line.split()
    if not words:
        return
    try:
        if words[0] == "host":
            watcher.set_host(words[1] == "on")
            say("ok")
        elif words[0] == "items":
            say("items " + ",".join(watcher.items))
        elif words[0] == "props":
            props(bus, words[1])
        elif words[0] == "pixel":
            pixel(bus, words[1], int(words[2]), int(words[3]), int(words[4]))
        elif words[0] == "layout":
            extra = words[2:]
            layout(bus, words[1], int(extra[0]) if extra else 0,
                   int(extra[1]) if len(extra) > 1 else -1,
                   extra[2].split(",") if len(extra) > 2 else [])
        elif words[0] == "property":
            value = menu_object(bus, words[1]).GetProperty(
                dbus.Int32(int(words[2])), words[3], dbus_interface=MENU)
            say("value " + text(value))
        elif words[0] == "group":
            group(bus, words[1], [int(i) for i in words[2].split(",")],
                  words[3].split(",") if len(words) > 3 else [])
        elif words[0] == "dump":
            dump(bus, words[1], words[2])
        elif words[0] == "events":
            events(bus, words[1], [int(i) for i in words[2].split(",")])
        elif words[0] == "click":
            click(bus, words[1], int(words[2]))
        elif words[0] == "call":
            call(bus, words[1], words[2], int(words[3]), int(words[4]))
        elif words[0] == "scroll":
            item_object(bus, words[1]).Scroll(dbus.Int32(int(words[2])), words[3],
                                              dbus_interface=ITEM)
            say("ok")
        else:
            say("error unknown command " + words[0])
    except dbus.DBusException as error:
        say("error " + text(error.get_dbus_name()))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if "--probe" in sys.argv:
        watcher, name = Probe(bus), None
    else:
        watcher = Watcher(bus, "--no-host" not in sys.argv)
        name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    loop = GLib.MainLoop()

    def read(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        command(bus, watcher, line)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, read)
    say("ready")
    loop.run()
    del name


if __name__ == "__main__":
    main()
