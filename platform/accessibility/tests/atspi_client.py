#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A screen reader's look at a program, for the accessibility tests.

It finds the application by its name on the accessibility bus (the one the
session bus's org.a11y.Bus names) and does what its commands say, printing
one line for each thing it learns:

  absent NAME SECONDS      "absent" when no application NAME appears within
                           SECONDS, else "present"
  walk NAME                every object: "<depth> <role> | <name> | <states>
                           | x y w h"
  rows NAME                the label and value of each row of the information
                           window's first page: "row <label> <value>", and the
                           forecast text: "forecast <text>", its first line
                           "line <start> <end> <text>", "caret <offset>", and
                           whether its first character lies inside it
  choose NAME STATION      in the preferences window: selects the station's row
                           of the station list by Selection, presses Save by
                           Action, and prints the events heard meanwhile:
                           "event <type> <source role> <source name> <detail1>"
  focus NAME WINDOW LABEL  gives the control LABEL of WINDOW the focus
                           (Component.GrabFocus) and toggles it by Action;
                           prints the events heard.
  menu NAME ITEM           in the open pop-up menu: "item <role> | <name> |
                           <states>" for each item, then chooses ITEM by
                           Action: "pressed <result>"
  listen NAME READY STOP SECONDS
                           hears the text and name changes, having made READY
                           once it listens, until STOP is made (and a second
                           after), SECONDS at most: "event <type> <source
                           role> <source name> <detail1> in <window>"
  branch NAME ROW          in the preferences' station list: the row's action
                           ("action <name>"), done ("pressed <result>"), and
                           the events heard meanwhile
  describe NAME            every window of every application NAME: "window
                           <role> | <name> | <description>", the
                           description's lines joined by " / "
  labels NAME              for each value of the information window's first
                           page: "labelled <value> by <label>" from its
                           relations
  places NAME TYPED TOWN   in the preferences window: selects the second
                           place of the list of places by Selection, presses
                           Move Up by Action, types TYPED into the search
                           field by EditableText, selects the row TOWN of the
                           towns found by Selection and presses Add by
                           Action; prints the rows ("places <row> / ...",
                           "towns ..."), the field ("entry <name> |
                           <states>", "text <text> caret <offset>"), each
                           answer, and the events heard
  edits NAME               in the preferences' search field, by EditableText:
                           "ab" set, "ü" inserted after "a", "b" deleted;
                           "text <text> caret <offset>" after each edit and
                           the events heard
  combo NAME ITEM          in the information window: the combo box ("combo
                           <name> | <description> | <states>"), pressed by
                           Action; then ITEM chosen in its menu as by "menu",
                           the description after ("now <description>"), and
                           the events heard
Every wait is bounded; a missing application prints "no application".
"""

import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402


def find_app(name, seconds):
    deadline = time.monotonic() + seconds
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        if time.monotonic() >= deadline:
            return None
        # The registry tells of a new application by an event; polling its
        # list keeps this client a plain sequence of calls.
        time.sleep(0.05)


def states_of(obj):
    return ",".join(sorted(pyatspi.stateToString(s) for s in obj.getState().getStates()))


def extents_of(obj):
    try:
        e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return "%d %d %d %d" % (e.x, e.y, e.width, e.height)
    except NotImplementedError:
        return "-"


def walk(obj, depth=0):
    print("%d %s | %s | %s | %s" % (depth, obj.getRoleName(), obj.name, states_of(obj),
                                    extents_of(obj)))
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


def find(obj, match):
    if match(obj):
        return obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            found = find(child, match)
            if found is not None:
                return found
    return None


def window_of(app, title):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == title:
            return window
    return None


def rows(app):
    info = window_of(app, "Nimbolo Info")
    if info is None:
        print("no information window")
        return
    page = find(info, lambda o: o.getRole() == pyatspi.ROLE_PAGE_TAB)
    labels = []
    find(page, lambda o: o.getRole() == pyatspi.ROLE_LABEL and labels.append(o) and False)
    # Labels and values alternate, row by row.
    for label, value in zip(labels[0::2], labels[1::2]):
        text = value.queryText()
        print("row %s %s" % (label.name, text.getText(0, -1)))
    tabs = find(info, lambda o: o.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
    tabs.querySelection().selectChild(1)
    forecast = None
    deadline = time.monotonic() + 5
    while forecast is None and time.monotonic() < deadline:
        forecast = find(info, lambda o: o.getRole() == pyatspi.ROLE_TEXT)
    if forecast is not None:
        text = forecast.queryText()
        print("forecast %s" % text.getText(0, -1))
        # The first line as the text view wraps it, where the caret is, and
        # the first character inside the text's extents.
        line = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
        print("line %d %d %s" % (line[1], line[2], line[0].rstrip("\n")))
        print("caret %d" % text.caretOffset)
        box = forecast.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        first = text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
        inside = (box.x <= first[0] and first[0] + first[2] <= box.x + box.width and
                  box.y <= first[1] and first[1] + first[3] <= box.y + box.height)
        print("first character %s" % ("inside" if inside and first[2] > 0 else "outside"))
        at = text.getOffsetAtPoint(first[0] + first[2] // 2, first[1] + first[3] // 2,
                                   pyatspi.DESKTOP_COORDS)
        print("offset at its middle %d" % at)


class Events:
    KINDS = ["object:state-changed:focused", "object:state-changed:checked",
             "object:state-changed:selected", "object:selection-changed", "window:activate",
             "object:property-change:accessible-name", "object:text-changed:insert",
             "object:text-changed:delete", "object:state-changed:expanded",
             "object:children-changed"]

    def __init__(self, where=False, more=()):
        self.heard = []
        self.where = where
        for kind in self.KINDS + list(more):
            pyatspi.Registry.registerEventListener(self._heard, kind)

    def _heard(self, event):
        # The source's name and role, and the child's, as they are now; a
        # source that gave no name (busy too long to answer, as at the
        # town table's first read) is asked again when the lines are
        # printed.
        child = None
        if event.type.startswith("object:children-changed"):
            try:
                child = event.any_data.name
            except Exception:  # no child named, or gone
                pass
        where = window_name(event.source) if self.where else None
        self.heard.append([event, self._source(event), child, where])

    @staticmethod
    def _source(event):
        try:
            source = event.source
            return source.getRoleName(), source.name
        except Exception:  # a source busy, or already gone
            return "?", "?"

    def lines(self):
        lines = []
        for event, (role, name), child, where in self.heard:
            if not name or role == "?":
                again = self._source(event)
                if again[1] and again[1] != "?":
                    role, name = again
            line = "event %s %s %s %d" % (event.type, role, name, event.detail1)
            if child is not None:
                line += " child %s" % child
            if where is not None:
                line += " in %s" % where
            lines.append(line)
        return lines

    def until(self, condition, seconds=5):
        """Serves the events until `condition()` holds, `seconds` at most;
        whether it does. A window busy too long to answer (the town table
        read at the first search) counts as not yet."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.pending():
                context.iteration(False)
            try:
                if condition():
                    return True
            except GLib.GError:
                pass
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.02)

    def print_heard(self):
        for line in self.lines():
            print(line)
        self.heard = []

    def listen(self, seconds, stop=None):
        """Serves the events for `seconds`, the time the program has to send
        them; or, given `stop`, until that file is made (then a second more,
        for what is on its way), `seconds` at most."""
        loop = GLib.MainLoop()
        GLib.timeout_add(int(seconds * 1000), loop.quit)
        if stop is not None:
            def look():
                if not os.path.exists(stop):
                    return True
                GLib.timeout_add(1000, loop.quit)
                return False
            GLib.timeout_add(50, look)
        loop.run()
        for line in self.lines():
            print(line)


def window_name(obj):
    try:
        while obj is not None and obj.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
            obj = obj.parent
        return obj.name if obj is not None else "-"
    except Exception:  # gone meanwhile
        return "?"


def menu(app, wanted):
    deadline = time.monotonic() + 5
    shown = None
    while shown is None and time.monotonic() < deadline:
        shown = find(app, lambda o: o.getRole() == pyatspi.ROLE_MENU)
    if shown is None:
        print("no menu")
        return
    chosen = None
    for i in range(shown.childCount):
        item = shown.getChildAtIndex(i)
        print("item %s | %s | %s" % (item.getRoleName(), item.name, states_of(item)))
        if item.name == wanted:
            chosen = item
    if chosen is None:
        print("no item %s" % wanted)
        return
    print("pressed %s" % chosen.queryAction().doAction(0))


def listen(ready, stop, seconds):
    events = Events(where=True)
    # Events reach a listener only once the registry knows of it: a round
    # trip to the registry makes sure.
    pyatspi.Registry.getDesktop(0).childCount
    with open(ready, "w") as f:
        f.write("listening\n")
    events.listen(seconds, stop)


def branch(app, wanted):
    events = Events()
    prefs = window_of(app, "Nimbolo Preferences")
    stations = find(prefs, lambda o: o.getRole() == pyatspi.ROLE_TREE) if prefs else None
    if stations is None:
        print("no station list")
        return
    for i in range(stations.childCount):
        row = stations.getChildAtIndex(i)
        if row is not None and row.name == wanted:
            action = row.queryAction()
            print("action %s" % action.getName(0))
            print("pressed %s" % action.doAction(0))
            events.listen(1.0)
            return
    print("no row %s" % wanted)


def describe(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != name:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None:
                print("window %s | %s | %s" % (window.getRoleName(), window.name,
                                               window.description.replace("\n", " / ")))


def labels(app):
    info = window_of(app, "Nimbolo Info")
    if info is None:
        print("no information window")
        return
    page = find(info, lambda o: o.getRole() == pyatspi.ROLE_PAGE_TAB)
    found = []
    find(page, lambda o: o.getRole() == pyatspi.ROLE_LABEL and found.append(o) and False)
    for value in found:
        for relation in value.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                print("labelled %s by %s" % (value.name, relation.getTarget(0).name))


def choose(app, station):
    events = Events()
    prefs = window_of(app, "Nimbolo Preferences")
    if prefs is None:
        print("no preferences window")
        return
    stations = find(prefs, lambda o: o.getRole() == pyatspi.ROLE_TREE)
    row = None
    for i in range(stations.childCount):
        child = stations.getChildAtIndex(i)
        if child is not None and child.name == station:
            row = i
            break
    if row is None:
        print("no row %s" % station)
        return
    print("selected %s" % stations.querySelection().selectChild(row))
    chosen = stations.querySelection().getSelectedChild(0)
    print("chosen %s" % (chosen.name if chosen is not None else "-"))
    save = find(prefs, lambda o: o.getRole() == pyatspi.ROLE_PUSH_BUTTON and o.name == "Save")
    action = save.queryAction()
    print("action %s" % action.getName(0))
    print("pressed %s" % action.doAction(0))
    events.listen(1.0)


def focus(app, title, label):
    events = Events()
    window = window_of(app, title)
    if window is None:
        print("no window %s" % title)
        return
    control = find(window, lambda o: o.name == label and o.getRole() != pyatspi.ROLE_LABEL)
    if control is None:
        print("no control %s" % label)
        return
    print("focused %s" % control.queryComponent().grabFocus())
    print("pressed %s" % control.queryAction().doAction(0))
    events.listen(1.0)


def names_of_rows(lst):
    names = []
    for i in range(lst.childCount):
        row = lst.getChildAtIndex(i)
        names.append(row.name if row is not None else "-")
    return names


def has_state_named(obj, state):
    return state in states_of(obj).split(",")


def press_when_sensitive(events, window, label):
    """Presses the button LABEL once it can be pressed (the window enables
    it after what came before); its answer."""
    button = find(window, lambda o: o.getRole() == pyatspi.ROLE_PUSH_BUTTON and o.name == label)
    if button is None:
        return "no button"
    events.until(lambda: has_state_named(button, "sensitive"))
    return button.queryAction().doAction(0)


def places(app, typed, town):
    events = Events(more=["object:text-caret-moved", "focus:"])
    prefs = window_of(app, "Nimbolo Preferences")
    if prefs is None:
        print("no preferences window")
        return
    # The list of places comes first in the window, the towns found after.
    lists = []
    find(prefs, lambda o: o.getRole() == pyatspi.ROLE_LIST and lists.append(o) and False)
    if len(lists) < 2:
        print("lists %d" % len(lists))
        return
    held, towns = lists[0], lists[1]
    before = names_of_rows(held)
    print("places %s" % " / ".join(before))
    print("selected %s" % held.querySelection().selectChild(1))
    chosen = held.querySelection().getSelectedChild(0)
    print("chosen %s" % (chosen.name if chosen is not None else "-"))
    print("pressed Move Up %s" % press_when_sensitive(events, prefs, "Move Up"))
    events.until(lambda: names_of_rows(held) != before)
    print("places %s" % " / ".join(names_of_rows(held)))

    entry = find(prefs, lambda o: o.getRole() == pyatspi.ROLE_ENTRY)
    if entry is None:
        print("no entry")
        return
    print("focused %s" % entry.queryComponent().grabFocus())
    events.until(lambda: has_state_named(entry, "focused"))
    print("entry %s | %s" % (entry.name, states_of(entry)))
    print("typed %s" % entry.queryEditableText().setTextContents(typed))
    # The towns come as the field's text does, on the window's thread.
    events.until(lambda: towns.childCount > 0)
    text = entry.queryText()
    print("text %s caret %d" % (text.getText(0, -1), text.caretOffset))
    box = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    last = text.getCharacterExtents(text.characterCount - 1, pyatspi.DESKTOP_COORDS)
    inside = (box.x <= last[0] and last[0] + last[2] <= box.x + box.width and
              box.y <= last[1] and last[1] + last[3] <= box.y + box.height)
    print("last character %s" % ("inside" if inside and last[2] > 0 else "outside"))
    found = names_of_rows(towns)
    print("towns %s" % " / ".join(found))
    if town not in found:
        print("no town %s" % town)
        events.print_heard()
        return
    print("chose %s" % towns.querySelection().selectChild(found.index(town)))
    count = len(names_of_rows(held))
    print("pressed Add %s" % press_when_sensitive(events, prefs, "Add"))
    events.until(lambda: len(names_of_rows(held)) > count)
    # A moment more for the events on their way.
    events.until(lambda: False, 0.5)
    print("places %s" % " / ".join(names_of_rows(held)))
    events.print_heard()


def edits(app):
    events = Events(more=["object:text-caret-moved"])
    prefs = window_of(app, "Nimbolo Preferences")
    entry = find(prefs, lambda o: o.getRole() == pyatspi.ROLE_ENTRY) if prefs else None
    if entry is None:
        print("no entry")
        return
    editable, text = entry.queryEditableText(), entry.queryText()
    steps = [("ab", lambda: editable.setTextContents("ab")),
             ("a\u00fcb", lambda: editable.insertText(1, "\u00fcx", 1)),
             ("a\u00fc", lambda: editable.deleteText(2, 3))]
    for wanted, edit in steps:
        print("edited %s" % edit())
        # Made on the window's thread soon after the answer.
        events.until(lambda: text.getText(0, -1) == wanted)
        print("text %s caret %d" % (text.getText(0, -1), text.caretOffset))
    events.until(lambda: False, 0.5)
    events.print_heard()


def combo(app, wanted):
    events = Events(more=["object:property-change:accessible-description"])
    info = window_of(app, "Nimbolo Info")
    box = find(info, lambda o: o.getRole() == pyatspi.ROLE_COMBO_BOX) if info else None
    if box is None:
        print("no combo box")
        return
    print("combo %s | %s | %s" % (box.name, box.description, states_of(box)))
    action = box.queryAction()
    print("action %s" % action.getName(0))
    print("opened %s" % action.doAction(0))
    menu(app, wanted)
    events.until(lambda: box.description == wanted)
    print("now %s" % box.description)
    events.until(lambda: False, 0.5)
    events.print_heard()


def main():
    command, name = sys.argv[1], sys.argv[2]
    if command == "absent":
        print("present" if find_app(name, float(sys.argv[3])) is not None else "absent")
        return
    app = find_app(name, 10)
    if app is None:
        print("no application")
        return
    if command == "walk":
        walk(app)
    elif command == "rows":
        rows(app)
    elif command == "choose":
        choose(app, sys.argv[3])
    elif command == "focus":
        focus(app, sys.argv[3], sys.argv[4])
    elif command == "menu":
        menu(app, sys.argv[3])
    elif command == "listen":
        listen(sys.argv[3], sys.argv[4], float(sys.argv[5]))
    elif command == "labels":
        labels(app)
    elif command == "describe":
        describe(name)
    elif command == "branch":
        branch(app, sys.argv[3])
    elif command == "places":
        places(app, sys.argv[3], sys.argv[4])
    elif command == "edits":
        edits(app)
    elif command == "combo":
        combo(app, sys.argv[3])
    sys.stdout.flush()


if __name__ == "__main__":
    main()
