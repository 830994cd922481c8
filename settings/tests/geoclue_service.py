#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in GeoClue2 for the locator tests, on the system bus (the tests'
own, which DBUS_SYSTEM_BUS_ADDRESS names).

It owns org.freedesktop.GeoClue2 and serves the Manager's GetClient and
one client per caller with GeoClue's properties (DesktopId,
RequestedAccuracyLevel, Location, Active), Start and Stop; Start emits
LocationUpdated with a new Location object (Latitude, Longitude, Accuracy,
Description) as GeoClue does once it has a fix.

  --fix=LAT,LON,ACC   the position it gives (the default: Lyon)
  --refuse            Start is refused, as GeoClue refuses an application
                      its agent does not allow (AccessDenied)
  --silent            Start succeeds, but no position ever comes
  --no-position       the first Location it gives has no coordinates, the
                      second (a moment later) the position
  --impostor          Start succeeds, but no position comes from GeoClue:
                      another connection sends a LocationUpdated signal on
                      the client's path instead

The test reads standard output, one line each:

  ready                      once the name is owned
  client                     a GetClient call
  set NAME VALUE             a property set on the client
  start DESKTOPID LEVEL      a Start call, with the properties at that time
  stop                       a Stop call

and it ends when its standard input closes.
"""
import os
import sys

import dbus
import dbus.bus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "platform", "deskbar", "tests"))
from stand_in import option, say, serve  # noqa: E402

NAME = "org.freedesktop.GeoClue2"
MANAGER = "org.freedesktop.GeoClue2.Manager"
CLIENT = "org.freedesktop.GeoClue2.Client"
LOCATION = "org.freedesktop.GeoClue2.Location"
PROPERTIES = "org.freedesktop.DBus.Properties"


class AccessDenied(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


class Location(dbus.service.Object):
    def __init__(self, bus, path, values):
        super().__init__(bus, path)
        self.values = values

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.values if interface == LOCATION else {}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.values[name]


class Client(dbus.service.Object):
    def __init__(self, bus, path, service):
        super().__init__(bus, path)
        self.bus = bus
        self.path = path
        self.service = service
        self.props = {"DesktopId": dbus.String(""),
                      "RequestedAccuracyLevel": dbus.UInt32(0),
                      "DistanceThreshold": dbus.UInt32(0),
                      "TimeThreshold": dbus.UInt32(0),
                      "Location": dbus.ObjectPath("/"),
                      "Active": dbus.Boolean(False)}
        self.fixes = 0

    @dbus.service.method(PROPERTIES, in_signature="ssv", out_signature="")
    def Set(self, interface, name, value):
        say("set %s %s" % (name, value))
        self.props[name] = value

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props

    @dbus.service.method(CLIENT, in_signature="", out_signature="")
    def Start(self):
        say("start %s %d" % (self.props["DesktopId"],
                             int(self.props["RequestedAccuracyLevel"])))
        if self.service.mode == "refuse":
            raise AccessDenied("'%s' disallowed, no agent for UID 1000"
                               % self.props["DesktopId"])
        self.props["Active"] = dbus.Boolean(True)
        if self.service.mode == "silent":
            return
        if self.service.mode == "impostor":
            GLib.idle_add(self.impersonate)
            return
        if self.service.mode == "no-position":
            GLib.idle_add(self.update, {"Description": dbus.String("nowhere")})
            GLib.timeout_add(100, self.update, self.service.fix)
        else:
            GLib.idle_add(self.update, self.service.fix)

    @dbus.service.method(CLIENT, in_signature="", out_signature="")
    def Stop(self):
        say("stop")
        self.props["Active"] = dbus.Boolean(False)

    @dbus.service.signal(CLIENT, signature="oo")
    def LocationUpdated(self, old, new):
        pass

    def impersonate(self):
        other = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
        signal = dbus.lowlevel.SignalMessage(self.path, CLIENT, "LocationUpdated")
        signal.append(dbus.ObjectPath("/"), dbus.ObjectPath("/impostor/Location"),
                      signature="oo")
        other.send_message(signal)
        other.flush()
        say("impostor")
        return False

    def update(self, values):
        if not self.props["Active"]:
            return False
        self.fixes += 1
        path = "/org/freedesktop/GeoClue2/Location/%d" % self.fixes
        Location(self.bus, path, values)
        old = self.props["Location"]
        self.props["Location"] = dbus.ObjectPath(path)
        self.LocationUpdated(old, dbus.ObjectPath(path))
        return False


class Manager(dbus.service.Object):
    def __init__(self, bus, mode, fix):
        super().__init__(bus, "/org/freedesktop/GeoClue2/Manager")
        self.bus = bus
        self.mode = mode
        self.fix = fix
        self.clients = {}

    @dbus.service.method(MANAGER, in_signature="", out_signature="o",
                         sender_keyword="sender")
    def GetClient(self, sender=None):
        say("client")
        if sender not in self.clients:
            path = "/org/freedesktop/GeoClue2/Client/%d" % (len(self.clients) + 1)
            self.clients[sender] = Client(self.bus, path, self)
        return dbus.ObjectPath(self.clients[sender].path)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    latitude, longitude, accuracy = (float(v) for v in
                                     (option("fix") or "45.7485,4.8467,5000").split(","))
    fix = {"Latitude": dbus.Double(latitude), "Longitude": dbus.Double(longitude),
           "Accuracy": dbus.Double(accuracy), "Altitude": dbus.Double(-1.7976931348623157e308),
           "Description": dbus.String("stand-in")}
    mode = "fix"
    for candidate in ("refuse", "silent", "no-position", "impostor"):
        if "--" + candidate in sys.argv:
            mode = candidate
    manager = Manager(bus, mode, fix)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    serve()
    del name, manager


if __name__ == "__main__":
    main()
