#!/usr/bin/env bash
# Runs an end-to-end check on a virtual X display with its own session and
# accessibility bus, within SECONDS; the check gets its ARGS and then OUTDIR
# (emptied first). Usage: run_on_xvfb.sh OUTDIR SECONDS CHECK.py [ARGS...]
set -euo pipefail
out=$1 seconds=$2 check=$3
shift 3
for tool in xvfb-run dbus-run-session xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (see scripts/packages.sh)" >&2; exit 1; }
done
rm -rf "$out" && mkdir -p "$out"
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
exec timeout -k 10 "$seconds" dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" \
  /usr/bin/python3 "$check" "$@" "$out"
