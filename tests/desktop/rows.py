#!/usr/bin/python3
"""rows.py - prints the rows of the running program's item list, read through the accessibility
tree (AT-SPI), one a line: name<TAB>state<TAB>message.

    rows.py [--app NAME] [--pid PID]

The application is found by its AT-SPI name (default Pellimor) and, when given, its process id.
Exit: 0 with the rows printed (none when the list is empty), 1 when no such application or list
is on the accessibility bus.
"""
import argparse
import sys

import pyatspi

LIST_ROLES = (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE)


def find_list(node, depth=0):
    """The first list with a table interface below node, depth first."""
    if node is None or depth > 12:
        return None
    try:
        if node.getRole() in LIST_ROLES:
            return node
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # a window that went away while it was read
        return None
    for child in children:
        found = find_list(child, depth + 1)
        if found is not None:
            return found
    return None


def cell_text(table, row, column):
    cell = table.getAccessibleAt(row, column)
    if cell is None:
        return ""
    try:
        text = cell.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return cell.name or ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default="Pellimor")
    parser.add_argument("--pid", type=int)
    args = parser.parse_args()
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != args.app:
            continue
        if args.pid is not None and app.get_process_id() != args.pid:
            continue
        tree = find_list(app)
        if tree is None:
            continue
        table = tree.queryTable()
        for row in range(table.nRows):
            print("\t".join(cell_text(table, row, c) for c in range(min(table.nColumns, 3))))
        return 0
    print(f"rows.py: no list of {args.app} on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
