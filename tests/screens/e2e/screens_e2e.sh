#!/usr/bin/env bash
# Runs the platform screens' end-to-end check on a virtual X display with its
# own session and accessibility bus.
# Usage: screens_e2e.sh ZELBO ZELBO_CLI FAKE_SERVER OUTDIR
set -euo pipefail
here=$(dirname "$0")
for tool in dbus-monitor exiftool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (see scripts/packages.sh)" >&2; exit 1; }
done
exec bash "$here/../../e2e/run_on_xvfb.sh" "$4" 280 "$here/screens_e2e.py" "$1" "$2" "$3"
