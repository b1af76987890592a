#!/usr/bin/env bash
# Runs the designer's end-to-end check on a virtual X display with its own
# session and accessibility bus. Usage: designer_e2e.sh ZELBO OUTDIR
set -euo pipefail
here=$(dirname "$0")
for tool in xvfb-run dbus-run-session xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (see scripts/packages.sh)" >&2; exit 1; }
done
out=$2
rm -rf "$out" && mkdir -p "$out"
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
timeout -k 10 270 dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" \
  /usr/bin/python3 "$here/designer_e2e.py" "$1" "$out"
