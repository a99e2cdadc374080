#!/usr/bin/python3
"""widgets.py - what the running program shows besides its list, read through the accessibility
tree (AT-SPI), for the desktop tests.

    widgets.py focus              role<TAB>name<TAB>x y of the widget that has the keyboard
                                  focus in the active window
    widgets.py boxes              the text of every open message box, one a line
    widgets.py center ROLE NAME   x y (screen) of the middle of the first showing widget
                                  with that role name (e.g. "push button") and name

The application is found by its AT-SPI name, Pellimor. Exit: 0 with the answer printed, 1 when
the program or the widget is not found.
"""
import sys

import pyatspi

APP_NAME = "Pellimor"
MAX_DEPTH = 14


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP_NAME:
            return app
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # a window that went away while it was read
        return False


def walk(node, depth=0):
    """The showing widgets below node, depth first, node included."""
    if node is None or depth > MAX_DEPTH or not showing(node):
        return
    yield node
    try:
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def focus(app, _args):
    active = [w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
              if w is not None and w.getState().contains(pyatspi.STATE_ACTIVE)]
    for node in (n for w in active for n in walk(w)):
        if node.getState().contains(pyatspi.STATE_FOCUSED) and node.childCount == 0:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(f"{node.getRoleName()}\t{node.name}\t{box.x} {box.y}")
            return 0
    return 1


def boxes(app, _args):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is None or window.getRole() != pyatspi.ROLE_ALERT or not showing(window):
            continue
        texts = [n.name for n in walk(window) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
        print(" | ".join(texts))
    return 0


def center(app, args):
    if len(args) != 2:
        return usage()
    role, name = args
    for node in walk(app):
        if node.getRoleName() == role and node.name == name:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(box.x + box.width // 2, box.y + box.height // 2)
            return 0
    return 1


COMMANDS = {"focus": focus, "boxes": boxes, "center": center}


def usage():
    print(__doc__, file=sys.stderr)
    return 1


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        return usage()
    app = application()
    if app is None:
        print(f"widgets.py: no {APP_NAME} on the accessibility bus", file=sys.stderr)
        return 1
    return COMMANDS[sys.argv[1]](app, sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
