#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The tray host as a whole process (run it through bench/tray-figures,
which starts Xvfb, the sample weather service, the demo settings and a
private session bus):

  - exec of the program in tray mode to its StatusNotifierItem registered
    with the watcher (this script is the watcher and the host),
  - peak RSS (VmHWM) of the host shown on the bus, against the same host
    in the XEmbed tray (trayer) with no session bus, where libsystemd is
    not loaded: the growth that sd-bus costs,
  - CPU ticks and wake-ups (context switches of every thread) of the host
    shown on the bus while it idles between updates.

Times are medians of several runs, each a fresh host.

Usage: tray_figures.py NIMBOLO [RUNS] [IDLE_SECONDS]
"""
import os
import signal
import subprocess
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"


class Watcher(dbus.service.Object):
    """A watcher that has a host and notes when each item registers."""

    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.registered = []  # (service, monotonic time)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierItem(self, service):
        self.registered.append((service, time.monotonic()))

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss",
                         out_signature="v")
    def Get(self, interface, name):
        if name == "IsStatusNotifierHostRegistered":
            return dbus.Boolean(True)
        raise dbus.DBusException("no such property",
                                 name="org.freedesktop.DBus.Error.InvalidArgs")


def status(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1])
    return -1


def ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        rest = f.read().rsplit(")", 1)[1].split()
    return int(rest[11]) + int(rest[12])  # utime + stime


def switches(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, task)) as f:
            for line in f:
                if "ctxt_switches:" in line:
                    total += int(line.split()[1])
    return total


def print_maps(pid):
    """The resident kilobytes of each mapping (by file), largest last."""
    resident = {}
    name = ""
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                name = fields[5] if len(fields) > 5 else "[anonymous]"
            elif fields[0] == "Rss:":
                resident[name] = resident.get(name, 0) + int(fields[1])
    for name, kb in sorted(resident.items(), key=lambda item: item[1]):
        print("  %6d kB  %s" % (kb, name))


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def pump(until, timeout):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while not until() and time.monotonic() < deadline:
        context.iteration(False)
        time.sleep(0.0002)
    return until()


def host_pid(service):
    return int(service[len("org.kde.StatusNotifierItem-"):].split("-")[0])


def stop(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(500):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.01)


def xembed_rss(program):
    """The host's peak RSS in trayer, with no session bus to be found."""
    env = dict(os.environ)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    tray = subprocess.Popen(["trayer", "--height", "19", "--widthtype", "pixel", "--width",
                             "60", "--edge", "top", "--align", "right", "--SetDockType",
                             "false"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    subprocess.run([program], env=env, check=True)
    time.sleep(2)
    pid = int(subprocess.run(["xdotool", "search", "--class", "^Nimbolo$", "getwindowpid"],
                             capture_output=True, text=True).stdout.split()[0])
    rss = status(pid, "VmHWM:")
    if "--maps" in sys.argv:
        print_maps(pid)
    loaded = "libsystemd" in open("/proc/%d/maps" % pid).read()
    stop(pid)
    tray.terminate()
    tray.wait()
    return rss, loaded


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    idle = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)

    times = []
    pid = 0
    for run in range(runs):
        before = len(watcher.registered)
        start = time.monotonic()
        # The watcher answers the host meanwhile: the program is not waited
        # for until its item is there.
        applet = subprocess.Popen([program])
        if not pump(lambda: len(watcher.registered) > before, 10):
            sys.exit("tray_figures: no item registered")
        applet.wait()
        service, when = watcher.registered[-1]
        times.append((when - start) * 1000)
        pid = host_pid(service)
        if run + 1 < runs:
            stop(pid)
    print("exec to item registered:    %6.1f ms median (runs: %s; best %.1f)"
          % (median(times), " ".join("%.1f" % t for t in times), min(times)))

    # The last host stays: let the forecast arrive, then watch it idle.
    pump(lambda: False, 2)
    sni = status(pid, "VmHWM:")
    if "--maps" in sys.argv:
        print_maps(pid)
    print("threads while idle:         %6d" % status(pid, "Threads:"))
    t0, s0 = ticks(pid), switches(pid)
    time.sleep(idle)
    used, woke = ticks(pid) - t0, switches(pid) - s0
    print("idle over %d s on the bus:   %6d ticks of %d Hz, %d context switches"
          % (idle, used, os.sysconf("SC_CLK_TCK"), woke))
    stop(pid)

    xembed, loaded = xembed_rss(program)
    print("peak RSS on the bus:        %6.2f MiB" % (sni / 1024))
    print("peak RSS in trayer, no bus: %6.2f MiB (libsystemd %s)"
          % (xembed / 1024, "loaded" if loaded else "not loaded"))
    print("growth from sd-bus:         %6.2f MiB" % ((sni - xembed) / 1024))
    del name


if __name__ == "__main__":
    main()
