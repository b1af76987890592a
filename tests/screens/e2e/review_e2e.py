#!/usr/bin/python3
"""The review of a local export, as a photographer meets it: a demo job (one
album) in which one person's first photo is missing is exported to the local
drive from the menu; "Review" shows every composite, "Only problems" leaves
the ones made without that photo, and a double click opens one of them in
the preview, which names the missing photo as the table does and steps back
with "Preview previous".

Controls are found through the accessibility bus by their names; the pointer
and keyboard are real X events (xdotool).
Usage: review_e2e.py ZELBO ZELBO_CLI OUTDIR
"""
import glob
import os
import re
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from a11y import (app, centre, click, fail, find, has, labels, press, recording_opener, setup, wait_for,  # noqa: E402
                  walk, window, xdo)

ZELBO, CLI, OUT = sys.argv[1:4]
setup(OUT, 270)
JOB = "Demo School"


def items(root):
    return [a for a in walk(root) if a.getRoleName() in ("list item", "table cell") and has(a, pyatspi.STATE_SHOWING)]


# --- the job: the demo's first album, one photo of its second person gone
work = os.path.join(OUT, "work")
subprocess.run([CLI, "demo", work], check=True, stdout=subprocess.DEVNULL)
job = os.path.join(work, JOB)
csv_path = os.path.join(job, "Import", "Metadata.csv")
with open(csv_path, encoding="utf-8", newline="") as f:
    rows = f.read().split("\r\n")
first_album = rows[1].split(",")[0]
kept = [rows[0]] + [r for r in rows[1:] if r.startswith(first_album + ",")]
with open(csv_path, "w", encoding="utf-8", newline="") as f:
    f.write("\r\n".join(kept) + "\r\n")
people = [r.split(",") for r in kept[1:] if r.split(",")[1] == "individual"]
ben = people[2]  # the second person's first photo
missing = glob.glob(os.path.join(job, "Import", os.path.splitext(ben[4])[0] + "_*.jpg"))
if len(missing) != 1:
    fail(f"the photo {ben[4]}: {missing}")
os.remove(missing[0])
missing_name = ben[4]  # as the table names it, not the Import folder's file
ben_name = f"{ben[6]} {ben[7]}"

docs = os.path.join(OUT, "docs")
os.makedirs(os.path.join(docs, "Zelbo"))
with open(os.path.join(docs, "Zelbo", "Zelbo.options"), "w", encoding="utf-8") as f:
    f.write(f"[Default]\nFolderMain={work}/\n")
# What the program opens (the finished PDF) is recorded, not shown.
opener, opened = recording_opener(OUT)

env = {k: v for k, v in os.environ.items() if not k.startswith("ZELBO_GP_")}
env.update(ZELBO_DOCUMENTS=docs, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
           PATH=opener + os.pathsep + os.environ["PATH"])
zelbo = subprocess.Popen([ZELBO], env=env)
try:
    click(wait_for("the job in the job list", lambda: find(JOB, "table cell", find("Job list", "table")), 90))
    # --- the local export from the menu
    press("Export to local drive")
    press("Start export...")
    press("Yes", wait_for("the start question", lambda: window("Confirmation")))
    done = wait_for("the end of the export", lambda: window("Success") or window("Incomplete") or window("Error"), 200)
    if done.name != "Success":
        fail(f'"{done.name}": {labels(done)}')
    press("OK", done)
    wait_for("the message to close", lambda: window("Success") is None)
    pdfs = glob.glob(os.path.join(job, "*.pdf"))
    if len(pdfs) != 1:
        fail(f"PDF files in the job folder: {pdfs}")

    # --- the review: every composite, one person's made without a photo
    press("Review")
    review = wait_for("the review", lambda: window("Review"))
    for name in ("Only problems", "Save contact sheet...", "Close", "Composites"):
        if find(name, None, review) is None:
            fail(f'no control named "{name}" in the review: {labels(review)}')
    count = wait_for("the count", lambda: next((n for n in labels(review) if "with problems" in n), None))
    m = re.match(r"(\d+) images, (\d+) with problems", count)
    if not m or int(m.group(2)) < 1:
        fail(f"the review's count: {count!r}")
    wait_for("the grid", lambda: len(items(review)) > 0)

    click(find("Only problems", "check box", review))
    wait_for("only the problems", lambda: all(ben_name in i.name for i in items(review)) and items(review))
    problems = items(review)
    if not all("Photo missing" in i.name for i in problems):
        fail(f"problem items: {[i.name for i in problems]}")

    # --- a double click opens the first problem in the preview
    x, y = centre(problems[0])
    xdo("mousemove", "--sync", x, y)
    xdo("click", "--repeat", "2", "--delay", "80", 1)
    wait_for("the review to close", lambda: window("Review") is None)
    wait_for("the preview naming the missing photo",
             lambda: find(f"Missing photo: {missing_name}", "label"), 60)
    def position_now():
        return next((a.name for a in walk(app())
                     if a.getRoleName() == "label" and re.fullmatch(r"\d+ of \d+", a.name or "")), None)

    position = wait_for("the position", position_now)
    # --- "Preview previous" steps back (after a step on from the first image)
    shown, total = (int(n) for n in position.split(" of "))
    if shown == 1:
        press("Preview next")
        wait_for("the next image", lambda: position_now() == f"2 of {total}")
        shown = 2
    press("Preview previous")
    wait_for(f"the position {shown - 1} of {total}", lambda: position_now() == f"{shown - 1} of {total}")
    print(f"exported and reviewed {count}; {len(problems)} problem(s) of {ben_name}; preview at {position}, "
          f"back to {position_now()}; "
          f"opened: {open(opened).read().strip() if os.path.exists(opened) else 'nothing'}")
finally:
    if zelbo.poll() is None:
        zelbo.kill()
    zelbo.wait()
