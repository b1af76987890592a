#!/usr/bin/python3
"""The desktop program end to end: opens the template designer from the main
window, adds a rectangle, drags it with the real pointer, adds an ellipse,
selects the rectangle again by clicking its row in the layer list, types its X
into the property panel, drags its row above the ellipse's, saves the template
through the file dialog and checks the saved position and stacking.

Controls are found through the accessibility bus by their names; the pointer
and keyboard are real X events (xdotool). Usage: designer_e2e.py ZELBO OUTDIR
"""
import os
import re
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from a11y import click, fail, find, has, setup, wait_for, walk, xdo  # noqa: E402

ZELBO, OUT = sys.argv[1], sys.argv[2]
setup(OUT, 240)


def selection(view):
    """Selected items' rectangle in page pixels, from the view's description."""
    m = re.search(r"selected at (-?\d+), (-?\d+), size (\d+) x (\d+)", view.description or "")
    return tuple(int(v) for v in m.groups()) if m else None


docs = os.path.join(OUT, "docs")
os.makedirs(docs, exist_ok=True)
env = dict(os.environ, ZELBO_DOCUMENTS=docs, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
proc = subprocess.Popen([ZELBO], env=env)
try:
    opener = wait_for("the designer entry", lambda: find("Template designer...", "push button"))
    click(opener)
    designer = wait_for("the designer", lambda: find("Template designer"))
    view = wait_for("the page view", lambda: find("Page view", root=designer))
    click(wait_for("the Layer tab", lambda: find("Layer", "page tab", designer)))
    click(wait_for("the rectangle button", lambda: find("Add a rectangle", "push button", designer)))
    before = wait_for("a selected rectangle", lambda: selection(view))

    # Page pixels on screen: the page is fitted into the view and centred.
    # A busy machine lays the window out and fits the page late, so the
    # geometry is taken once the view's size and zoom agree and hold still.
    page_w, page_h = 2400, 3000

    def fitted():
        e = view.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        m = re.search(r"Zoom (\d+) %", view.description or "")
        s = min(e.width / page_w, e.height / page_h)
        if not m or abs(int(m.group(1)) - s * 100) > 1:
            return None
        return (e.x, e.y, e.width, e.height)

    def steady():
        first = fitted()
        time.sleep(0.3)
        return first if first and fitted() == first else None

    geometry = wait_for("the page fitted into a steady view", steady, timeout=60)
    ext = view.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    scale = min(ext.width / page_w, ext.height / page_h)
    left = ext.x + round((ext.width - page_w * scale) / 2)
    top = ext.y + round((ext.height - page_h * scale) / 2)
    x0 = left + (before[0] + before[2] / 2) * scale
    y0 = top + (before[1] + before[3] / 2) * scale
    dx, dy = 90, 60
    xdo("mousemove", "--sync", round(x0), round(y0))
    xdo("mousedown", 1)
    for step in range(1, 11):
        xdo("mousemove", "--sync", round(x0 + dx * step / 10), round(y0 + dy * step / 10))
    xdo("mouseup", 1)
    # A busy program is still working through the queued moves when the
    # button comes up, so the rectangle passes through places short of the
    # release point; wait for it to arrive, and say where it stopped if not.
    want_x, want_y = before[0] + dx / scale, before[1] + dy / scale
    seen = [before]

    def arrived():
        try:
            s = selection(view)
        except Exception:  # the tree may change under us
            return None
        if s:
            seen[0] = s
        return s if s and abs(s[0] - want_x) <= 2 / scale and abs(s[1] - want_y) <= 2 / scale else None

    end = time.monotonic() + 30
    after = None
    while after is None and time.monotonic() < end:
        after = arrived()
        if after is None:
            time.sleep(0.05)
    if fitted() != geometry:
        fail(f"the view changed during the drag: {geometry} became {fitted()}")
    if after is None:
        fail(f"moved to {seen[0][:2]}, expected about ({want_x:.0f}, {want_y:.0f})")
    if after[2:] != before[2:]:
        fail(f"size changed from {before[2:]} to {after[2:]}")

    # The new ellipse takes the selection; the rectangle's row in the layer
    # list gives it back.
    click(wait_for("the ellipse button", lambda: find("Add an ellipse", "push button", designer)))
    wait_for("the selected ellipse", lambda: (s := selection(view)) and s != after and s)
    layers = wait_for("the layer list", lambda: find("Layer list", root=designer))
    click(wait_for("the rectangle's row", lambda: find("Rectangle_1", root=layers)))
    wait_for("the rectangle selected from its row", lambda: selection(view) == after)

    # X in the property panel, typed in the page's unit (inches at 300 DPI).
    panel = wait_for("the property panel", lambda: find("Properties", root=designer))
    click(wait_for("the X field", lambda: find("X", "spin button", panel)))
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("type", "--delay", "20", "1.5")
    xdo("key", "Tab")
    typed = wait_for("the rectangle at X 450", lambda: (s := selection(view)) and s[0] == 450 and s)
    if typed[1:] != after[1:]:
        fail(f"typing X changed more than X: {after} became {typed}")

    # The rectangle, behind the newer ellipse, is dragged in the layer list
    # above the ellipse's row with the real pointer: it comes to the front.
    def row_order():
        names = [a.name for a in walk(layers) if a.name in ("Rectangle_1", "Ellipse_1")]
        return names if len(names) == 2 else None

    if wait_for("both rows", row_order) != ["Ellipse_1", "Rectangle_1"]:
        fail(f"rows before the drag: {row_order()}")
    rect_row = find("Rectangle_1", root=layers).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    ellipse_row = find("Ellipse_1", root=layers).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x1, y1 = rect_row.x + 30, rect_row.y + rect_row.height // 2
    x2, y2 = ellipse_row.x + 30, ellipse_row.y + max(1, ellipse_row.height // 4)
    xdo("mousemove", "--sync", x1, y1)
    xdo("mousedown", 1)
    for step in range(1, 13):
        xdo("mousemove", "--sync", x1, round(y1 + (y2 - y1) * step / 12))
        time.sleep(0.03)
    xdo("mouseup", 1)
    wait_for("the rectangle's row above the ellipse's", lambda: row_order() == ["Rectangle_1", "Ellipse_1"])

    click(wait_for("the Document tab", lambda: find("Document", "page tab", designer)))
    click(wait_for("the Save As button", lambda: find("Save document under a new filename...", "push button", designer)))
    target = os.path.join(OUT, "moved.ZLayout")
    # The file dialog opens with its name field focused; typing waits for it.
    dialog = wait_for("the file dialog", lambda: find("Save layout"))
    wait_for("the focused file name field", lambda: any(
        has(a, pyatspi.STATE_FOCUSED) and has(a, pyatspi.STATE_EDITABLE) for a in walk(dialog)))
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("type", "--delay", "5", target)
    xdo("key", "Return")
    wait_for("the saved template", lambda: os.path.exists(target) and os.path.getsize(target) > 0)

    with open(target, encoding="utf-8-sig", errors="replace") as f:
        lines = f.readlines()
    kinds = [k for line in lines for k in ("Rectangle", "Ellipse") if f",Kind={k}," in line]
    if kinds != ["Rectangle", "Ellipse"]:
        fail(f"the saved template stacks {kinds}, the dragged rectangle should be in front")
    rect = [line for line in lines if ",Kind=Rectangle," in line]
    if len(rect) != 1:
        fail(f"expected one rectangle in the saved template, found {len(rect)}")
    pos = tuple(float(re.search(k + r"=(-?[\d.]+)", rect[0]).group(1)) for k in ("PosX", "PosY"))
    if abs(pos[0] - typed[0]) > 1 or abs(pos[1] - typed[1]) > 1:
        fail(f"saved position {pos} differs from the shown {typed[:2]}")
    print(f"dragged from {before[:2]} to {after[:2]}, X typed: {typed[:2]}, saved at {pos}, stacked {kinds}")
finally:
    proc.kill()
    proc.wait()
