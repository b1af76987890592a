#!/usr/bin/env bash
# The desktop program on a virtual X display: a screenshot of the main window
# with the jobs screen must show a drawn window, not a blank screen.
# Usage: xvfb_check.sh ZELBO ZELBO_XSHOT OUT.png
set -euo pipefail
zelbo=$1
xshot=$2
out=$3
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }

docs=$(mktemp -d)
trap 'rm -rf "$docs"' EXIT
job="$docs/Zelbo/Spring 2024 Hill School"
mkdir -p "$job"
printf 'SkipIfImageMissing=True\r\nTmpCount=0\r\nEditCount=0\r\n' >"$job/Job.ZelboJob"

export ZELBO_DOCUMENTS="$docs" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$docs"
unset WAYLAND_DISPLAY
# xvfb-run ends its X server when the screenshot tool returns; the tool ends
# the program it started.
timeout -k 10 110 xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$xshot" "$zelbo" "$out"
