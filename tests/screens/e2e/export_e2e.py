#!/usr/bin/python3
"""The local export and every screen, as a photographer without a platform
account meets them: a demo job is exported from the side menu to the finished
PDF (pages against the job's combination count, every image decoded), the end
message gives the counts and places and opens the export folder; on the way a
screenshot of each screen and dialog at the window's default size is kept.

Screenshots go to $ZELBO_E2E_SHOTS or OUTDIR/shots; each is the main window's
1280 x 720 area as the X server shows it (dialogs on top included), taken once
two grabs in a row agree, and must not be blank.

Controls are found through the accessibility bus by their names; the pointer
and keyboard are real X events (xdotool).
Usage: export_e2e.py ZELBO ZELBO_CLI OUTDIR
"""
import glob
import os
import re
import shlex
import time
import shutil
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from a11y import (app, click, fail, find, has, labels, press, recording_opener, setup, wait_for,  # noqa: E402
                  window)

ZELBO, CLI, OUT = sys.argv[1:4]
setup(OUT, 330)
JOB = "Demo School"
SIZE = (1280, 720)
SHOTS = os.environ.get("ZELBO_E2E_SHOTS") or os.path.join(OUT, "shots")


def main_window():
    a = app()
    for i in range(a.childCount):
        w = a.getChildAtIndex(i)
        if w is not None and w.getRoleName() == "frame" and has(w, pyatspi.STATE_SHOWING):
            return w
    return None


def top(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y


def read_pnm(data):
    """(width, height, maxval, pixel bytes) of a binary PPM or PGM."""
    m = re.match(rb"(P[56])\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m:
        fail(f"not a binary PNM: {data[:20]!r}")
    return int(m.group(2)), int(m.group(3)), int(m.group(4)), data[m.end():]


def grab(x, y, size=SIZE, title=None):
    """A window's area of the screen as PPM bytes: a window of its own by its title, else that area of the screen."""
    if title:
        cmd = f"xwd -silent -name {shlex.quote(title)} | xwdtopnm 2>/dev/null | ppmtoppm"
        return subprocess.run(["bash", "-o", "pipefail", "-c", cmd], check=True, capture_output=True).stdout
    cmd = (f"xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -pad -left {x} -top {y} -width {size[0]} "
           f"-height {size[1]} | ppmtoppm")
    return subprocess.run(["bash", "-o", "pipefail", "-c", cmd], check=True, capture_output=True).stdout


def shot(name, dialog=None):
    """Keeps the main window (or a dialog over it) as SHOTS/name.png once it stopped changing; checks its size
    and that it shows something."""
    frame = dialog or wait_for("the main window", main_window)
    e = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    size = (e.width, e.height) if dialog else SIZE
    if (e.width, e.height) != size:
        fail(f"the main window is {e.width} x {e.height}, not {SIZE[0]} x {SIZE[1]}")
    last = [None]

    def settled():
        # A window just mapped is one flat colour until it paints: wait past it.
        now = grab(e.x, e.y, size, dialog.name if dialog else None)
        same = now == last[0]
        last[0] = now
        return now if same and len(set(read_pnm(now)[3][::3 * 97])) >= 4 else None
    ppm = wait_for(f"the screen {name} to settle and show something", settled, 30)
    path = os.path.join(SHOTS, name + ".png")
    with open(path, "wb") as f:
        subprocess.run(["pnmtopng"], input=ppm, stdout=f, check=True, stderr=subprocess.DEVNULL)
    # Read back from the file: what is kept is what is checked.
    back = subprocess.run(["pngtopnm", path], check=True, capture_output=True).stdout
    w, h, _, pixels = read_pnm(back)
    if (w, h) != size:
        fail(f"{path} is {w} x {h}")
    colours = {pixels[i:i + 3] for i in range(0, len(pixels), 3 * 7)}
    if len(colours) < 12:
        fail(f"{path} looks blank: {len(colours)} colours")
    shots.append((name, len(colours)))


def decoded_size(path):
    """Width and height of the image as a real decoder reads it."""
    tool = "jpegtopnm" if path.lower().endswith((".jpg", ".jpeg")) else "pngtopnm"
    r = subprocess.run([tool, path], capture_output=True)
    if r.returncode != 0:
        fail(f"{path} does not decode: {r.stderr.decode(errors='replace')[:200]}")
    w, h, _, pixels = read_pnm(r.stdout)
    if w == 0 or h == 0 or not pixels:
        fail(f"{path} decodes to nothing")
    return w, h


for tool in ("xwd", "xwdtopnm", "pamcut", "ppmtoppm", "pnmtopng", "pngtopnm", "jpegtopnm", "pdfinfo", "pdftotext"):
    if shutil.which(tool) is None:
        fail(f"{tool} is missing (see scripts/packages.sh)")

# --- the job and the program, with a file opener that records instead of showing
os.makedirs(SHOTS, exist_ok=True)
work = os.path.join(OUT, "work")
subprocess.run([CLI, "demo", work], check=True, stdout=subprocess.DEVNULL)
job = os.path.join(work, JOB)
info = subprocess.run([CLI, "job", "info", job], check=True, capture_output=True, text=True).stdout
combinations = int(re.search(r"^Combinations: (\d+)$", info, re.M).group(1))
if combinations == 0:
    fail("the demo job has no combinations: " + info)

docs = os.path.join(OUT, "docs")
os.makedirs(os.path.join(docs, "Zelbo"))
with open(os.path.join(docs, "Zelbo", "Zelbo.options"), "w", encoding="utf-8") as f:
    f.write(f"[Default]\nFolderMain={work}/\n")
opener, _ = recording_opener(OUT)  # the folder button must not start a file manager



env = {k: v for k, v in os.environ.items() if not k.startswith("ZELBO_GP_")}
env.update(ZELBO_DOCUMENTS=docs, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
           PATH=opener + os.pathsep + os.environ["PATH"])
zelbo = subprocess.Popen([ZELBO], env=env)
shots = []
try:
    click(wait_for("the job in the job list", lambda: find(JOB, "table cell", find("Job list", "table")), 90))
    wait_for("the job's screens", lambda: find("Export to local drive", "push button", enabled=True))
    shot("01-jobs")

    press("Template selection")
    wait_for("the template screen", lambda: find("Add template...", "push button"))
    shot("02-template")

    press("Preview output")
    wait_for("the preview's position", lambda: any(re.fullmatch(r"\d+ of \d+", n) for n in labels(app())), 60)
    shot("03-preview")
    press("Edit csv data...")
    shot("04-csv-editor", wait_for("the CSV editor", lambda: window("Edit csv data")))
    press("Discard changes and close", window("Edit csv data"))
    wait_for("the CSV editor to close", lambda: window("Edit csv data") is None)

    press("Template designer...")
    designer = wait_for("the designer", lambda: window("ZDesigner"), 60)
    shot("05-designer", designer)
    # A text layer, as the property panel shows it at this size.
    click(wait_for("the Layer tab", lambda: find("Layer", "page tab", designer)))
    press("Add a text rectangle", designer)
    wait_for("the text properties", lambda: find("Text", "page tab", designer))
    shot("05b-designer-text", designer)
    press("Close", designer)
    press("Discard changes", wait_for("the question about the unsaved layer", lambda: window("Confirmation")))
    wait_for("the designer to close", lambda: window("ZDesigner") is None)

    # --- the local export from the side menu
    press("Export to local drive")
    for name in ("Where the images go", "What a run makes", "Last export"):
        wait_for(f'the group "{name}"', lambda: find(name, None))
    shot("06-local-export")
    press("Start export...")
    press("Yes", wait_for("the start question", lambda: window("Confirmation")))
    done = wait_for("the end of the export", lambda: window("Success") or window("Incomplete") or window("Error"),
                    200)
    text = " | ".join(labels(done))
    if done.name != "Success":
        fail(f'"{done.name}": {text}')
    export_folder = os.path.join(job, "Export")
    files = sorted(p for p in glob.glob(os.path.join(export_folder, "*")) if os.path.isfile(p))
    pdfs = glob.glob(os.path.join(job, "*.pdf"))
    if len(pdfs) != 1:
        fail(f"PDF files in the job folder: {pdfs}")
    for want in (f"{len(files)} images made, 0 skipped, 0 failed.", f'Images: "{export_folder}"',
                 f'Pdf file including all images: "{pdfs[0]}"'):
        if want not in text:
            fail(f"the end message lacks {want!r}: {text}")
    if find("Open export folder", "push button", done, enabled=True) is None:
        fail(f"no button that opens the export folder: {text}")
    shot("07-local-export-message")
    press("Open export folder", done)
    wait_for("the message to close", lambda: window("Success") is None)

    # --- what was made: one image per combination, each decodable, one PDF page each
    if len(files) != combinations:
        fail(f"{len(files)} images for {combinations} combinations")
    sizes = {os.path.basename(p): decoded_size(p) for p in files}
    pages = int(re.search(r"^Pages:\s+(\d+)$", subprocess.run(["pdfinfo", pdfs[0]], check=True, capture_output=True,
                                                                text=True).stdout, re.M).group(1))
    page_texts = subprocess.run(["pdftotext", pdfs[0], "-"], check=True, capture_output=True,
                                text=True).stdout.split("\f")
    if pages != combinations or len(page_texts) - 1 != combinations:
        fail(f"the PDF has {pages} pages ({len(page_texts) - 1} by pdftotext) for {combinations} combinations")
    result = wait_for("the last result", lambda: next((n for n in labels(app()) if n.startswith("Completed (")), None))
    if f"{combinations} images made" not in result:
        fail(f"the last result: {result!r}")
    shot("08-local-export-result")

    press("Review")
    review = wait_for("the review", lambda: window("Review"))
    wait_for("the review's count", lambda: any("with problems" in n for n in labels(review)), 60)
    shot("09-review")
    press("Close", review)
    wait_for("the review to close", lambda: window("Review") is None)

    # --- the platform export: the login panel above the start
    press("GotPhoto Export")
    start = wait_for("the platform start", lambda: find("Start export...", "push button"))
    login = wait_for("the login panel", lambda: find("Login", None))
    if not top(login) < top(start):
        fail(f"the login panel (y {top(login)}) is not above the start button (y {top(start)})")
    shot("10-platform-export")

    press("Application settings...")
    settings = wait_for("the settings", lambda: window("Application settings"))
    shot("11-settings")
    press("Cancel", settings)
    wait_for("the settings to close", lambda: window("Application settings") is None)

    print(f"{combinations} combinations: {len(files)} images ({len(set(sizes.values()))} sizes), a PDF of {pages} "
          f"pages; screenshots in {SHOTS}: " + ", ".join(f"{n} ({c} colours)" for n, c in shots))
finally:
    if zelbo.poll() is None:
        zelbo.kill()
    zelbo.wait()
