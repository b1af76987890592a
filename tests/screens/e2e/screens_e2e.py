#!/usr/bin/python3
"""The platform screens end to end, as a user meets them: the desktop program
against the fake platform server on 127.0.0.1. The user opens a job that has
its templates but no data yet, logs in on the import screen (user name and
password dialogs), links the platform job, imports with every album ticked,
then exports with the grouping "Teams" and uploads. Checked: the downloaded
photos against the platform's, every uploaded file against the export folder
(name, size, CRC-32) and its album against the person the image was made for,
and the task bar's progress signals on the session bus.

Controls are found through the accessibility bus by their names; the pointer
and keyboard are real X events (xdotool).
Usage: screens_e2e.py ZELBO ZELBO_CLI FAKE_SERVER OUTDIR
"""
import csv
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time
import zlib

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from a11y import app, click, fail, find, has, setup, wait_for, walk, xdo  # noqa: E402

ZELBO, CLI, SERVER, OUT = sys.argv[1:5]
setup(OUT, 500)
USER, PASSWORD = "photographer", "s3cret-Pass"
CLIENT_ID, CLIENT_SECRET = "client123", "0123456789abcdef0123456789abcdef"
APP_URI = "application://zelbo.desktop"
JOB = "Demo School"
FIELD = ("text", "password text", "entry")


def dialog(title):
    """An open dialog window of the program, by its caption."""
    a = app()
    for i in range(a.childCount):
        w = a.getChildAtIndex(i)
        if w is not None and w.name == title and w.getRoleName() == "dialog" and has(w, pyatspi.STATE_SHOWING):
            return w
    return None


def open_dialogs():
    a = app()
    return [a.getChildAtIndex(i).name for i in range(a.childCount)
            if a.getChildAtIndex(i).getRoleName() == "dialog"]


def dialog_text(dlg):
    return " | ".join(acc.name for acc in walk(dlg) if acc.getRoleName() == "label" and acc.name)


def press(name, root=None, role="push button", timeout=60):
    click(wait_for(f'"{name}"', lambda: find(name, role, root, enabled=True), timeout))


def type_into(field, text):
    click(field)
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("type", "--delay", "20", text)


def answer(title, button, timeout=60):
    """Waits for the dialog and presses one of its buttons; returns its text."""
    dlg = wait_for(f'the dialog "{title}" (open: {open_dialogs()})', lambda: dialog(title), timeout)
    text = dialog_text(dlg)
    press(button, dlg)
    wait_for(f'the dialog "{title}" to close', lambda: dialog(title) is None)
    return text


def await_result(good, bad, timeout):
    """The first of the result dialogs; a bad one fails with its text."""
    def probe():
        for title in [good, *bad]:
            d = dialog(title)
            if d is not None:
                return title, d
        return None
    title, dlg = wait_for(f'the dialog "{good}"', probe, timeout)
    if title != good:
        fail(f'"{title}" instead of "{good}": {dialog_text(dlg)}')
    text = dialog_text(dlg)
    press("OK", dlg)
    wait_for(f'the dialog "{good}" to close', lambda: dialog(good) is None)
    return text


def crc_of(path):
    with open(path, "rb") as f:
        return "%08x" % (zlib.crc32(f.read()) & 0xFFFFFFFF)


def read_csv(path):
    """Rows with lower-case column names."""
    with open(path, encoding="utf-8-sig", errors="replace", newline="") as f:
        return [{k.lower(): v for k, v in row.items() if k} for row in csv.DictReader(f)]


def launcher_updates(text):
    """(progress, visible) of every launcher-entry signal that dbus-monitor printed."""
    updates = []
    for block in re.split(r"\n(?=signal )", text):
        if "member=Update" not in block:
            continue
        if APP_URI not in block:
            fail("a launcher signal for another application: " + block)
        p = re.search(r'string "progress"\s+variant\s+double ([-\d.e]+)', block)
        v = re.search(r'string "progress-visible"\s+variant\s+boolean (true|false)', block)
        if not p or not v:
            fail("a launcher signal without progress and visibility: " + block)
        updates.append((float(p.group(1)), v.group(1) == "true"))
    return updates


# --- the data: a demo job is the platform's content; the user's job has the
# same templates and no data yet.
source = os.path.join(OUT, "source")
subprocess.run([CLI, "demo", source], check=True, stdout=subprocess.DEVNULL)
source_job = os.path.join(source, JOB)
manifest = os.path.join(OUT, "manifest.tsv")
platform_crcs = []
with open(manifest, "w", encoding="utf-8") as m:
    for row in read_csv(os.path.join(source_job, "Import", "Metadata.csv")):
        stem, ext = os.path.splitext(row["photo"])
        found = glob.glob(os.path.join(source_job, "Import", glob.escape(stem) + "_*" + ext))
        if len(found) != 1:
            fail(f"the demo photo of {row['photo']}: {found}")
        platform_crcs.append(crc_of(found[0]))
        m.write("\t".join([found[0], row["album"], row["type"], row["firstname"], row["lastname"],
                           row["access code"]]) + "\n")

work = os.path.join(OUT, "work")
job = os.path.join(work, JOB)
shutil.copytree(source_job, job, ignore=shutil.ignore_patterns("Import", "Export"))

docs = os.path.join(OUT, "docs")
procs = []
server = subprocess.Popen([SERVER, "--manifest", manifest, "--until-eof"], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, text=True)
procs.append(server)
try:
    line = server.stdout.readline()
    if not line.startswith("PORT "):
        fail("the fake platform did not start: " + line)
    base = "http://127.0.0.1:" + line.split()[1]
    # The program's own settings: the options file in its documents folder.
    os.makedirs(os.path.join(docs, "Zelbo"))
    with open(os.path.join(docs, "Zelbo", "Zelbo.options"), "w", encoding="utf-8") as f:
        f.write("[Default]\n"
                f"FolderMain={work}/\n"
                f"GpUrlAuth={base}/auth\nGpUrlApi={base}\nGpUrlUpload={base}/upload\n"
                f"GpClientId={CLIENT_ID}\nGpClientSecret={CLIENT_SECRET}\n")

    monitor_log = open(os.path.join(OUT, "launcher.log"), "w")
    monitor = subprocess.Popen(["stdbuf", "-oL", "dbus-monitor", "--session",
                                "type='signal',interface='com.canonical.Unity.LauncherEntry'"],
                               stdout=monitor_log)
    procs.append(monitor)

    env = {k: v for k, v in os.environ.items() if not k.startswith("ZELBO_GP_")}
    env.update(ZELBO_DOCUMENTS=docs, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    zelbo = subprocess.Popen([ZELBO], env=env)
    procs.append(zelbo)

    # --- the job, then the import screen
    click(wait_for("the job in the job list", lambda: find(JOB, "table cell", find("Job list", "table")), 90))
    press("GotPhoto Import")
    press("Login...")
    type_into(wait_for("the user name field", lambda: find("Enter User Name", FIELD, dialog("Login"))), USER)
    press("OK", dialog("Login"))
    type_into(wait_for("the password field", lambda: find("Enter Password", FIELD, dialog("Login"))),
              PASSWORD)
    press("OK", dialog("Login"))
    wait_for("the logged-in line", lambda: find(f'You are logged in with username "{USER}".'), 90)

    press("Select job...")
    picker = wait_for("the job picker", lambda: dialog("GotPhoto"))
    click(wait_for("the platform job", lambda: find("Benchmark job (BENCH-1)", "list item", picker)))
    press("OK", picker)
    wait_for("the linked job", lambda: find('Selected job "Benchmark job (BENCH-1)".'))

    press("Import photos and data...")
    answer("Confirmation", "Yes")
    # The job's last choice names no album: the user ticks them all.
    albums = wait_for("the album selection", lambda: dialog("Album selection"), 120)
    press("All", albums)
    press("Start import", albums)
    done = await_result("Finished", ["Stopped", "Problem", "Album selection"], 240)
    if f"All {len(platform_crcs)} photos processed." not in done:
        fail("import message: " + done)
    imported = sorted(crc_of(p) for p in glob.glob(os.path.join(job, "Import", "*.jpg")))
    if imported != sorted(platform_crcs):
        fail(f"{len(imported)} photos in the job's Import folder differ from the platform's {len(platform_crcs)}")

    # --- the export screen: grouping by team, then the run
    press("GotPhoto Export", timeout=60)
    # On Linux a combo box reads out its current entry as its name (empty
    # here: the job's last album choice names no grouping), so it is found as
    # the screen's one combo box.
    combo = wait_for("the album grouping", lambda: next(
        a for a in walk(app()) if a.getRoleName() == "combo box" and has(a, pyatspi.STATE_SHOWING)))
    click(combo)
    click(wait_for("the Teams entry", lambda: find("Teams", None, app())))
    wait_for("the team grouping", lambda: find("A folder/album for each team is created"))
    press("Start export...")
    answer("Confirmation", "Yes")
    await_result("Success", ["Incomplete", "Problem with GotPhoto", "Error"], 400)

    # --- what the platform received
    server.stdin.close()
    record = json.loads(server.stdout.readline())
    server.wait(30)
    files = glob.glob(os.path.join(job, "Export", "*"))
    # Every photo was imported, so no combination is marked as skipped by an
    # empty file, and the export made one image per combination of the job.
    empty = sorted(os.path.basename(p) for p in files if os.path.getsize(p) == 0)
    if empty:
        fail(f"empty export files: {empty}")
    info = subprocess.run([CLI, "job", "info", job], check=True, capture_output=True, text=True).stdout
    combinations = int(re.search(r"^Combinations: (\d+)$", info, re.M).group(1))
    exported = {os.path.basename(p): p for p in files}
    if combinations == 0 or len(exported) != combinations:
        fail(f"{len(exported)} images exported for {combinations} combinations")
    uploads = record["uploads"]
    if sorted(u["file"] for u in uploads) != sorted(exported):
        fail(f"uploaded {sorted(u['file'] for u in uploads)}, exported {sorted(exported)}")
    # Each image carries its person's barcode; the person's row names the team.
    album_of = {r["barcode"]: r["album"] for r in read_csv(os.path.join(job, "Import", "Metadata.csv"))
                if r.get("barcode")}
    tags = json.loads(subprocess.run(["exiftool", "-j", "-UserComment", *exported.values()],
                                     check=True, capture_output=True, text=True).stdout)
    comment = {os.path.basename(t["SourceFile"]): str(t.get("UserComment", "")).strip() for t in tags}
    for u in uploads:
        path = exported[u["file"]]
        if u["size"] != os.path.getsize(path) or u["crc"] != crc_of(path):
            fail(f"{u['file']} arrived as {u['size']} bytes, CRC {u['crc']}, unlike the file on disk")
        want = album_of.get(comment[u["file"]])
        if not want or u["album"] != want:
            fail(f"{u['file']} (barcode {comment[u['file']]!r}) went to album {u['album']!r}, expected {want!r}")
    teams = {r["album"] for r in read_csv(os.path.join(source_job, "Import", "Metadata.csv"))}
    if {u["album"] for u in uploads} != teams:
        fail(f"albums {sorted({u['album'] for u in uploads})}, expected {sorted(teams)}")

    # --- the task bar: shown while the runs went, rising during the export,
    # hidden at the end
    updates = launcher_updates(open(os.path.join(OUT, "launcher.log")).read())
    if not updates or updates[-1][1]:
        fail(f"the task-bar progress is not hidden at the end: {updates}")
    runs, current = [], []
    for progress, visible in updates:
        if not 0.0 <= progress <= 1.0:
            fail(f"progress {progress} outside 0..1")
        if visible:
            current.append(progress)
        elif current:
            runs.append(current)
            current = []
    if len(runs) != 2:
        fail(f"expected the progress of two runs (import, export), got {runs}")
    export_run = runs[1]
    if export_run != sorted(export_run) or export_run[-1] < 0.5 or len(set(export_run)) < 2:
        fail(f"the export's task-bar progress does not rise into the upload: {export_run}")
    print(f"imported {len(imported)} photos, uploaded {len(uploads)} images into "
          f"{len({u['album'] for u in uploads})} albums; task-bar updates: {len(updates)}")
finally:
    for p in reversed(procs):
        if p.poll() is None:
            p.kill()
        p.wait()
