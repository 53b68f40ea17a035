#!/usr/bin/env python3
"""Prints what a screen reader sees of a running program through AT-SPI: one
line per accessible object of its windows, indented by depth, with role,
name and (where there is one) description. Waits until the program has
registered on the accessibility bus; exits 1 if it never does.

    atspi-names.py PROGRAM_NAME [SECONDS]
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(i)
            if application is not None and application.get_name() == name and application.get_child_count() > 0:
                return application
        time.sleep(0.2)
    return None


def show(accessible, depth, out):
    if depth > 30:
        return
    role = accessible.get_role_name()
    name = accessible.get_name() or ""
    description = accessible.get_description() or ""
    states = accessible.get_state_set()
    # Hidden pages and closed drop-down lists are on the bus too; a screen
    # reader passes over what is not shown.
    if depth > 0 and not states.contains(Atspi.StateType.SHOWING):
        return
    line = f"{'  ' * depth}{role}: {name!r}"
    if description:
        line += f"  [{description}]"
    if states.contains(Atspi.StateType.FOCUSABLE):
        line += "  (focusable)"
    for relation in accessible.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            labels = [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
            line += f"  labelled by {labels!r}"
    out.append(line)
    # Item views can be large; their first rows tell enough.
    count = accessible.get_child_count()
    for i in range(min(count, 60)):
        child = accessible.get_child_at_index(i)
        if child is not None:
            show(child, depth + 1, out)


def main():
    name = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    application = find_application(name, seconds)
    if application is None:
        print(f"{name} did not appear on the accessibility bus", file=sys.stderr)
        return 1
    out = []
    show(application, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
