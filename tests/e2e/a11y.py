"""Shared by the end-to-end checks: the desktop program's controls found on
the accessibility bus by their names, waits by polling within one deadline,
and real pointer events through xdotool."""
import os
import subprocess
import sys
import time

import pyatspi

_deadline = time.monotonic() + 240
_out = None


def setup(out, seconds):
    """The folder a failure leaves the visible tree in, and the run's time limit."""
    global _deadline, _out
    _out, _deadline = out, time.monotonic() + seconds


def fail(msg):
    print("FAIL:", msg, file=sys.stderr)
    try:  # what the user would have seen, for the one who reads the failure
        with open(os.path.join(_out, "accessible-tree.txt"), "w") as f:
            for acc, depth in walk_depth(app()):
                if has(acc, pyatspi.STATE_SHOWING):
                    f.write("  " * depth + f"{acc.getRoleName()}: {acc.name!r}\n")
    except Exception:
        pass
    sys.exit(1)


def wait_for(what, probe, timeout=60):
    end = min(time.monotonic() + timeout, _deadline)
    while time.monotonic() < end:
        try:
            r = probe()
        except Exception:  # the tree changes under us while windows open
            r = None
        if r:
            return r
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def walk_depth(acc, depth=0):
    if acc is None or depth > 40:
        return
    yield acc, depth
    for i in range(acc.childCount):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk_depth(child, depth + 1)


def walk(acc):
    for a, _ in walk_depth(acc):
        yield a


def app():
    desk = pyatspi.Registry.getDesktop(0)
    for i in range(desk.childCount):
        a = desk.getChildAtIndex(i)
        if a is not None and a.name == "Zelbo":
            return a
    return None


def has(acc, state):
    return acc.getState().contains(state)


def find(name, role=None, root=None, enabled=False):
    """A showing control by name, of one role or any of several."""
    root = root or app()
    roles = (role,) if isinstance(role, str) else role
    for acc in walk(root):
        if acc.name == name and (role is None or acc.getRoleName() in roles) and has(acc, pyatspi.STATE_SHOWING):
            if not enabled or has(acc, pyatspi.STATE_ENABLED):
                return acc
    return None


def centre(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def click(acc):
    x, y = centre(acc)
    xdo("mousemove", "--sync", x, y)
    xdo("click", 1)


def window(title, role="dialog"):
    """A showing top-level window of the program, by its caption."""
    a = app()
    for i in range(a.childCount):
        w = a.getChildAtIndex(i)
        if w is not None and w.name == title and w.getRoleName() == role and has(w, pyatspi.STATE_SHOWING):
            return w
    return None


def press(name, root=None, role="push button", timeout=60):
    click(wait_for(f'"{name}"', lambda: find(name, role, root, enabled=True), timeout))


def labels(root):
    return [a.name for a in walk(root) if a.getRoleName() == "label" and a.name]


def recording_opener(out):
    """A folder for PATH whose xdg-open records what the program opens (one
    argument a line in the returned file) instead of showing it."""
    folder = os.path.join(out, "bin")
    os.makedirs(folder)
    record = os.path.join(out, "opened.txt")
    with open(os.path.join(folder, "xdg-open"), "w") as f:
        f.write(f'#!/bin/sh\necho "$@" >> "{record}"\n')
    os.chmod(os.path.join(folder, "xdg-open"), 0o755)
    return folder, record
