# SPDX-License-Identifier: GPL-3.0-or-later
"""What the stand-in bus peers of the tests share: one line of output a
thing seen, --NAME=VALUE options, and the main loop that runs until the
test closes the peer's standard input."""
import sys

from gi.repository import GLib


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def option(name):
    """The value of --NAME=VALUE, or None."""
    for arg in sys.argv[1:]:
        if arg.startswith("--" + name + "="):
            return arg.split("=", 1)[1]
    return None


def serve():
    """Says "ready" and serves the bus until standard input closes."""
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP,
                      lambda source, condition: (sys.stdin.readline() != ""
                                                 or loop.quit()))
    say("ready")
    loop.run()
