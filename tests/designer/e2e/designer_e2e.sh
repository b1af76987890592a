#!/usr/bin/env bash
# Runs the designer's end-to-end check on a virtual X display with its own
# session and accessibility bus. Usage: designer_e2e.sh ZELBO OUTDIR
set -euo pipefail
here=$(dirname "$0")
exec bash "$here/../../e2e/run_on_xvfb.sh" "$2" 270 "$here/designer_e2e.py" "$1"
